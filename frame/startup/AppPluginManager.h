#pragma once

#include "frame/startup/AppPluginInfo.h"
#include "frame/startup/FunctionEntry.h"
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// The frame's one catalogue of functions: the windows that the plug-ins registered with the
// window registry, sorted into the six function groups of the menu window, and the function
// list of the menu file "Function.xml".
class AppPluginManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kGroupCount = 6;
    static constexpr int kSettingsGroup = 60000;
    static constexpr int kSettingsWindow = 50002;   // opened by the menu window's own button

    // The process-wide catalogue, created on first use.
    static AppPluginManager* Instance();
    // True when a loaded module registered that window, the settings window included.
    static bool IsRegistered(int group, int windowId);

    // A catalogue of its own; the program uses Instance().
    AppPluginManager();
    ~AppPluginManager() override;

    void Load();
    void LoadFunctionConfig();
    // Reads one menu file; an unreadable or malformed file leaves the catalogue empty.
    void LoadFunctionFile(const QString& file);
    void LoadRegisteredWindows();

    AppPluginInfo* FindPlugin(int group, int windowId) const;

    bool loaded() const { return m_loaded; }
    const QMap<QString, QList<FunctionEntry>>& catalogue() const { return m_catalogue; }

    // Per group by its id (10000 ... 60000); a group id that is none of the six gives a
    // clear flag and empty lists.
    bool menuFlag(int group) const;
    QStringList titles(int group) const;
    QList<AppPluginInfo*> plugins(int group) const;

    bool arbMenuFlag() const { return menuFlag(10000); }
    bool t0MenuFlag() const { return menuFlag(20000); }
    bool pofMenuFlag() const { return menuFlag(30000); }
    bool algMenuFlag() const { return menuFlag(40000); }
    bool gridMenuFlag() const { return menuFlag(50000); }
    bool accMenuFlag() const { return menuFlag(60000); }
    QStringList arbTitles() const { return titles(10000); }
    QStringList t0Titles() const { return titles(20000); }
    QStringList pofTitles() const { return titles(30000); }
    QStringList algTitles() const { return titles(40000); }
    QStringList gridTitles() const { return titles(50000); }
    QStringList accTitles() const { return titles(60000); }
    QList<AppPluginInfo*> arbPlugins() const { return plugins(10000); }
    QList<AppPluginInfo*> t0Plugins() const { return plugins(20000); }
    QList<AppPluginInfo*> pofPlugins() const { return plugins(30000); }
    QList<AppPluginInfo*> algPlugins() const { return plugins(40000); }
    QList<AppPluginInfo*> gridPlugins() const { return plugins(50000); }
    QList<AppPluginInfo*> accPlugins() const { return plugins(60000); }

signals:
    // Declared for a list of shortcut functions; nothing emits it yet.
    void shortcutMenuChanged(QList<AppPluginInfo*> plugins);

private:
    struct Group
    {
        bool menuFlag = true;
        QList<AppPluginInfo*> plugins;   // owned
    };

    // Index of a group id among the six, or -1.
    static int GroupIndex(int group);

    QMap<QString, QList<FunctionEntry>> m_catalogue;   // category key -> entries in file order
    bool m_loaded = false;
    Group m_groups[kGroupCount];                        // 10000 ... 60000
};
