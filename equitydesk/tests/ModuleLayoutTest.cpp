/*
 * Opens the main window once for each screen case of the test kit and checks that the parts the
 * user needs are not cut off at that page size. One login serves all cases, but each case gets a
 * fresh window, resized before it is shown, and events are run before any geometry is read. The
 * fixed panes are checked first, then the query tabs one by one, because a tab page is visible
 * only while it is the current one.
 */
#include "EquityDeskFixture.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "equitydesk/TZ_QMarketView.h"
#include "platform/testkit/ShownArea.h"
#include "ui_TZDialog_equitydesk.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testkit::shownRect;
using testkit::shownWhole;



class ModuleLayoutTest : public EquityDeskFixture
{
};

TEST_F(ModuleLayoutTest, EveryPaneAndTheButtonsUnderTheQueryTabsAreWhole)
{
    login();
    for (const auto& c : testkit::kScreenCases) {
        SCOPED_TRACE(c.screen);
        std::unique_ptr<TZDialog_equitydesk> window = openMainWindow();
        ASSERT_NE(window, nullptr);
        window->resize(c.page);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        testkit::processEvents();
        Ui::TZDialog_equitydesk* ui = window->form();

        const std::pair<const char*, QWidget*> panes[] = {
            {"entry tabs", ui->tabStockTrade}, {"query tabs", ui->tabQueryTrade}, {"trade info", ui->labelRealTradeInfo}};
        for (const auto& pane : panes) {
            SCOPED_TRACE(pane.first);
            QWidget* w = pane.second;
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(shownWhole(w)) << shownRect(w).height() << " of " << w->height();
            // A pane may carry a size hint, an explicit minimum or both, so the larger one counts:
            // with a hint of 180 and a minimum of 200 the width must reach 200.
            EXPECT_GE(w->width(), std::max(w->minimumSizeHint().width(), w->minimumWidth()));
            EXPECT_GE(w->height(), std::max(w->minimumSizeHint().height(), w->minimumHeight()));
        }
        // the chart gives way but stays
        EXPECT_TRUE(ui->wndMarketView->isVisible());
        EXPECT_GE(ui->wndMarketView->height(), 100);

        QTabWidget* queries = ui->tabQueryTrade;
        EXPECT_TRUE(shownWhole(queries->tabBar()));
        for (int tab = 0; tab < queries->count(); ++tab) {
            SCOPED_TRACE(queries->tabText(tab).toStdString());
            queries->setCurrentIndex(tab);
            testkit::processEvents();
            QWidget* page = queries->currentWidget();
            // the row may scroll sideways, never be cut at the bottom
            for (QWidget* field : page->findChildren<QWidget*>()) {
                // Fields hidden inside the page are skipped, and so are widgets set into table
                // cells: their parent is the viewport and its parent the item view, which scrolls
                // them out of sight legitimately.
                if (!field->isVisibleTo(page) || !(qobject_cast<QAbstractButton*>(field) || qobject_cast<QLineEdit*>(field))
                    || qobject_cast<QAbstractItemView*>(field->parentWidget()->parentWidget()))
                    continue;
                SCOPED_TRACE(field->objectName().toStdString());
                EXPECT_EQ(testkit::shownHeight(field), field->height());
            }
            if (auto* list = page->findChild<QAbstractItemView*>()) {
                // The viewport leaves out the header, so these 42 pixels must be row area; a page
                // without an item view skips the check.
                EXPECT_GE(shownRect(list->viewport()).height(), 2 * 21);
            }
        }
        window->close();
    }
}

} // namespace
