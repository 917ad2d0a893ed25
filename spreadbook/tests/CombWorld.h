#pragma once

#include "fundbasket/tests/FundbasketTestSupport.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/CombModule.h"
#include "spreadbook/shell/spreadbook.h"
#include <QApplication>
#include <memory>
#include <string>

namespace combtest {

// The simulated exchange with the demo account logged in, an empty position store and a
// module window made directly (the registry's way is tested in the entry tests).
class CombWorld : public fundbaskettest::ModuleWorld
{
protected:
    void SetUp() override
    {
        ModuleWorld::SetUp();
        logInNormalAccount();
        TZ_COMPOS_DeleteAllArbPosByType(comb::ARB_POS_TYPE, 0);
    }
    void TearDown() override
    {
        window.reset();
        TZ_COMPOS_DeleteAllArbPosByType(comb::ARB_POS_TYPE, 0);
        ModuleWorld::TearDown();
    }

    comb::spreadbook* open()
    {
        window = std::make_unique<comb::spreadbook>(&host);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        host.resize(1100, 760);
        window->resize(1100, 760);
        host.show();
        window->show();
        QApplication::processEvents();
        return window.get();
    }

    // names are stored in the local code page, as the trade windows give them
    std::string createPosition(const QString& name)
    {
        std::string id;
        EXPECT_TRUE(TZ_COMPOS_CreateArbPos(comb::ARB_POS_TYPE, 0, id, std::string()));
        EXPECT_TRUE(TZ_COMPOS_SetArbPosName(comb::ARB_POS_TYPE, id, win32::toGbk(name).toStdString()));
        return id;
    }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessage(comb::CombModule::mainWindow(), message, wParam, lParam);
    }

    QWidget host;
    std::unique_ptr<comb::spreadbook> window;
};

} // namespace combtest
