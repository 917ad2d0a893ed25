#pragma once

#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PanelHubRecords.h"
#include "platform/win32/CodePage.h"
#include <QLabel>
#include <QWidget>

namespace frametest {

// Window types that the frame tests register with the registry besides the test plug-ins'
// (10000/19001 Qt, 50000/59001 runtime class with embed). Registered once per process, as the
// registry keeps registrations until the end.
struct TestRegistrations
{
    static constexpr int kSameTitleGroup = 40000;     // two windows of one title
    static constexpr int kSameTitleFirst = 49001;
    static constexpr int kSameTitleSecond = 49002;
    static constexpr int kLooseGroup = 30000;         // a runtime-class window without embed
    static constexpr int kLooseWindow = 39001;

    static QWidget* createLooseWindow(QWidget* parent)
    {
        auto* window = new QLabel("loose", parent);
        window->setObjectName("looseTestWindow");
        return window;
    }

    static void ensure()
    {
        static bool done = false;
        if (done)
            return;
        done = true;
        static const PanelRuntimeClass looseClass = {"CDlgLooseTest", &createLooseWindow};
        const QByteArray same = win32::toGbk(QStringLiteral("同名功能"));
        TZ_RegistWndInfo(kSameTitleGroup, kSameTitleFirst, 1, same.constData(), same.constData(), nullptr, nullptr,
                         "", "", 1, "", 0);
        TZ_RegistWndInfo(kSameTitleGroup, kSameTitleSecond, 1, same.constData(), same.constData(), nullptr, nullptr,
                         "", "", 1, "", 0);
        const QByteArray loose = win32::toGbk(QStringLiteral("独立窗口"));
        TZ_RegistWndInfo(kLooseGroup, kLooseWindow, 1, loose.constData(), loose.constData(), nullptr,
                         const_cast<PanelRuntimeClass*>(&looseClass), "", "", 0, "", 0);
        const QByteArray settings = win32::toGbk(QStringLiteral("交易设置"));
        TZ_RegistWndInfo(60000, 50002, 1, settings.constData(), settings.constData(), nullptr, nullptr, "", "", 0,
                         "", 0);
        TZ_RegistWndInfo(70000, 70001, 1, "outside", "outside", nullptr, nullptr, "", "", 1, "", 0);
    }
};

} // namespace frametest
