/*
 * Lays the module window out at each page size of a shared table of screen cases and checks that
 * its panes and input fields are fully shown. For each size the host and the window are resized
 * and pending events run before anything is measured; then the panes, the position list and each
 * page of the lower tabs are checked in turn.
 */
#include "CombWorld.h"
#include "platform/testkit/ShownArea.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include "spreadbook/shell/TZStk_TradeWnd.h"
#include "spreadbook/shell/TZWnd_BasketInfo.h"
#include "spreadbook/shell/TZWnd_QueryTable.h"
#include "spreadbook/shell/TZWnd_TradeTable.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace combtest;
using testkit::shownRect;
using testkit::shownWhole;

namespace {


class ModuleLayoutTest : public CombWorld
{
};

// Every field of w's visible tab pages and bars: none is cut off.
void expectFieldsWhole(QWidget* w)
{
    for (QWidget* field : w->findChildren<QWidget*>()) {
        // Fields on pages that are not current are invisible and are skipped. So are widgets
        // inside an item view, whose parent is the viewport and whose grandparent is the view:
        // scrolling may rightly cut those off.
        if (!field->isVisible() || !(qobject_cast<QAbstractButton*>(field) || qobject_cast<QLineEdit*>(field))
            || qobject_cast<QAbstractItemView*>(field->parentWidget()->parentWidget()))
            continue;
        SCOPED_TRACE(field->objectName().toStdString() + " " + field->metaObject()->className());
        EXPECT_TRUE(shownWhole(field)) << shownRect(field).width() << "x" << shownRect(field).height() << " of "
                                       << field->width() << "x" << field->height();
    }
}

TEST_F(ModuleLayoutTest, EveryPaneIsWholeAndTheLowerTabsReadable)
{
    open();
    for (const auto& c : testkit::kScreenCases) {
        SCOPED_TRACE(c.screen);
        host.resize(c.page);
        window->resize(c.page);
        QApplication::processEvents();

        comb::TZStk_TradeWnd* lower = window->lowerArea();
        const std::pair<const char*, QWidget*> panes[] = {
            {"positions", window->positionList()}, {"lower area", lower}, {"account bar", lower->accountBar()},
            {"queries", lower->queryArea()},       {"orders", lower->tradeArea()}};
        for (const auto& pane : panes) {
            SCOPED_TRACE(pane.first);
            QWidget* w = pane.second;
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(shownWhole(w)) << shownRect(w).width() << "x" << shownRect(w).height() << " of " << w->width()
                                       << "x" << w->height();
            // The larger of the two limits counts, because a minimum set on the widget and the one
            // its layout asks for can differ. A widget without a hint reports -1, which then never
            // wins.
            EXPECT_GE(w->width(), std::max(w->minimumSizeHint().width(), w->minimumWidth()));
            EXPECT_GE(w->height(), std::max(w->minimumSizeHint().height(), w->minimumHeight()));
        }
        // the position list shows rows under its header
        auto* list = window->positionList()->findChild<QAbstractItemView*>();
        ASSERT_NE(list, nullptr);
        // The viewport leaves the header out, so the 42 pixels asked for here are room for rows
        // alone.
        EXPECT_GE(shownRect(list->viewport()).height(), 2 * 21);
        for (QTabWidget* tabs : lower->findChildren<QTabWidget*>()) {
            SCOPED_TRACE(tabs->objectName().toStdString());
            for (int tab = 0; tab < tabs->count(); ++tab) {
                SCOPED_TRACE(tabs->tabText(tab).toStdString());
                // Only the current page is visible, and expectFieldsWhole passes over hidden
                // fields, so without this switch and the event run after it a page would pass
                // unchecked.
                tabs->setCurrentIndex(tab);
                QApplication::processEvents();
                expectFieldsWhole(tabs->currentWidget());
            }
        }
        expectFieldsWhole(lower->accountBar());
    }
}

} // namespace
