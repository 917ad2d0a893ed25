/*
 * Puts a window of common Qt widgets under the sheet from TZ_QBiz_InitStyleSheet, paints it, and
 * collects the parse warnings that Qt logs meanwhile; a deliberately broken sheet goes first to
 * prove that such warnings reach the collector. The other tests search the sheet's text for
 * picture paths and a selector, and send mouse presses to a TZ_QComboBox to check that its clicked
 * signal comes before the list opens. A Qt message handler is a plain function, so the warnings
 * gather in a file-wide list that the first test must clear before each window it builds.
 */
#include "deskwidgets/TZ_QBiz_InitStyleSheet.h"
#include "deskwidgets/TZ_QComboBox.h"
#include "platform/testkit/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QStringList styleWarnings;

// While installed this replaces the usual handler and drops what it doesn't keep, so install it
// only around the windows under test. The match ignores case: "Could not parse" and "Parse error"
// both count.
void keepStyleWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg && message.contains("parse", Qt::CaseInsensitive))
        styleWarnings << message;
}

// A trading window's widgets under the shared sheet, laid out and painted once.
struct StyledWindow
{
    explicit StyledWindow(const QString& sheet)
    {
        auto* layout = new QVBoxLayout(&window);
        auto* tabs = new QTabWidget;
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        table = new QTableView;
        model.setColumnCount(12);
        model.setRowCount(60);
        for (int row = 0; row < 60; ++row) {
            auto* item = new QStandardItem(QString::number(row));
            item->setCheckable(true);
            // Odd rows checked, even rows unchecked, so both indicator states get painted.
            item->setCheckState(row % 2 ? Qt::Checked : Qt::Unchecked);
            model.setItem(row, 0, item);
        }
        table->setModel(&model);
        table->setAlternatingRowColors(true);
        table->horizontalHeader()->setSortIndicatorShown(true);
        pageLayout->addWidget(table);
        tabs->addTab(page, QStringLiteral("可撤单"));
        tabs->addTab(new QWidget, QStringLiteral("委托"));
        tabs->setTabsClosable(true);
        layout->addWidget(tabs);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("限价"), QStringLiteral("市价")});
        auto* editable = new TZ_QComboBox;
        editable->setEditable(true);
        layout->addWidget(combo);
        layout->addWidget(editable);
        layout->addWidget(new QSpinBox);
        layout->addWidget(new QDoubleSpinBox);
        layout->addWidget(new QLineEdit);
        layout->addWidget(new QCheckBox(QStringLiteral("全选")));
        layout->addWidget(new QPushButton(QStringLiteral("买入")));
        layout->addWidget(new QScrollBar(Qt::Horizontal));
        menu.addAction(QStringLiteral("刷新"));
        window.resize(400, 300);   // small, so that the table scrolls both ways
        window.setStyleSheet(sheet);
        window.show();
        // The popups are windows of their own: they must be open before the events run, and each
        // needs its own grab below, as window.grab() doesn't paint them.
        menu.popup(QPoint(10, 10));
        combo->showPopup();
        testkit::processEvents();
        window.grab();
        menu.grab();
        combo->view()->grab();
        combo->hidePopup();
        menu.hide();
    }

    QWidget window;
    QMenu menu;
    // Declared after window and so destroyed before it; the view lets go of a model that is
    // destroyed.
    QStandardItemModel model;
    // Owned by window through its layout and tabs; never delete it here.
    QTableView* table = nullptr;
};

} // namespace

TEST(SharedStyleSheet, AppliesWithoutParseWarnings)
{
    const QtMessageHandler previous = qInstallMessageHandler(keepStyleWarnings);
    styleWarnings.clear();
    {
        // the capture sees a broken sheet, so silence below means a sound one
        StyledWindow broken("QTableView{gridline-color:rgb(224,224,224);");
    }
    // Saved now, because the list is cleared for the real sheet on the next line.
    const bool brokenWarned = !styleWarnings.isEmpty();
    styleWarnings.clear();
    StyledWindow styled(TZ_QBiz_InitStyleSheet());
    // Restored before the expectations, so that later messages go to the usual handler again.
    qInstallMessageHandler(previous);

    EXPECT_TRUE(brokenWarned);
    EXPECT_TRUE(styleWarnings.isEmpty()) << styleWarnings.join("\n").toStdString();
    // the table's rules took hold
    EXPECT_EQ(styled.table->palette().color(QPalette::AlternateBase), QColor(229, 221, 207));
    EXPECT_EQ(styled.table->palette().color(QPalette::Highlight), QColor(85, 170, 173));
    // 60 rows can't fit in a window 300 pixels high. isVisible() also needs the window to be still
    // shown, so styled has to live up to this point.
    EXPECT_TRUE(styled.table->verticalScrollBar()->isVisible());
}

TEST(SharedStyleSheet, NamesTheProcessPicturesItRelyOn)
{
    const QString sheet = TZ_QBiz_InitStyleSheet();
    for (const char* picture : {":/Img/box_checked.png", ":/Img/top_triangle.png", ":/Img/bottom_triangle.png",
                                ":/Img/left_triangle.png", ":/Img/right_triangle.png"})
        EXPECT_TRUE(sheet.contains(picture)) << picture;
    EXPECT_TRUE(sheet.contains("BottomQueryArea QTableView"));
}

TEST(TZ_QComboBox, OnlyALeftPressSignalsAndTheListStillOpens)
{
    TZ_QComboBox combo;
    combo.addItems({"a", "b"});
    combo.show();
    testkit::processEvents();
    QSignalSpy clicked(&combo, &TZ_QComboBox::clicked);
    // the owner refills the list before it opens
    QObject::connect(&combo, &TZ_QComboBox::clicked, &combo, [&combo]() {
        // Runs inside the press itself, so a list opened ahead of the signal would already be
        // visible here.
        EXPECT_FALSE(combo.view()->isVisible());
        combo.addItem("c");
    });
    auto pressWith = [&combo](Qt::MouseButton button) {
        QMouseEvent e(QEvent::MouseButtonPress, QPoint(5, 5), combo.mapToGlobal(QPoint(5, 5)), button, button,
                      Qt::NoModifier);
        // sendEvent delivers at once, so the checks after each press need no event loop.
        QApplication::sendEvent(&combo, &e);
    };
    pressWith(Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(combo.view()->isVisible());
    pressWith(Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // Two items at the start plus the one the slot adds: 3 also shows that the slot ran just once.
    EXPECT_EQ(combo.count(), 3);
    EXPECT_TRUE(combo.view()->isVisible());
    combo.hidePopup();
}
