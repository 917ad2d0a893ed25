#pragma once

#include <QMetaType>
#include <QString>

// One registered function window: what the menu window lists and the tab host opens. The
// function catalogue owns every entry for the whole run.
struct AppPluginInfo
{
    int groupId = 0;
    int windowId = 0;
    QString title;
    QString text;              // the registration's free text (byte 920)
    QString minSizeKey;        // the registration's key of the minimised size (byte 660)
    bool qtWidget = true;      // no runtime class: the registry hands out a Qt widget
    bool embed = false;        // show the module's native window inside a tab
    bool collectState = false; // asked for a state text at close
};

Q_DECLARE_METATYPE(AppPluginInfo*)
