// Shows the basket table with a fixture basket (scrolled to the right, two constituents marked
// not traded, one row selected) under the ETF picker, and the completing code edit with its
// list open, under a real screen, and saves the pictures for looking at them. Usage (from the
// program folder, under Xvfb):
//   basket_screenshot_probe <output folder>

#include "BasketTestRows.h"
#include "ProbeSupport.h"

#include "fundbasket/basket/basketmodel.h"
#include "fundbasket/basket/basketview.h"
#include "fundbasket/main/modulestylesheet.h"
#include "fundbasket/widgets/completelineedit.h"
#include "fundbasket/widgets/etfcombobox.h"
#include "fundbasket/widgets/etfcombomodel.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

using probe::save;
using probe::settle;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: basket_screenshot_probe <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));

    QWidget window;
    window.setStyleSheet(moduleStyleSheet());
    window.setWindowTitle(QStringLiteral("ETF趋势套利beta版"));
    auto* layout = new QVBoxLayout(&window);
    auto* top = new QHBoxLayout;
    auto* picker = new EtfComboBox;
    picker->setMinimumWidth(130);
    top->addWidget(picker);
    top->addStretch();
    layout->addLayout(top);
    baskettest::BasketTable table = baskettest::makeBasketTable();
    layout->addWidget(table.view);
    window.resize(1100, 380);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    using baskettest::etfRow;
    picker->comboModel()->setEtfList({etfRow("159919", "沪深300ETF", 0), etfRow("159915", "创业板ETF", 0)},
                                     {etfRow("510300", "300ETF", 1), etfRow("510050", "上证50ETF", 1)});
    picker->setCurrentCode(QByteArray("510300"));
    table.model->setBasketData(baskettest::fixtureBasket());
    table.model->checkRow(3, true);
    table.model->checkRow(8, true);
    table.view->selectRow(1);
    settle(300);
    if (!save(window.grab(), out.filePath("issue-41-basket-left.png")))
        return 1;

    table.view->horizontalScrollBar()->setValue(table.view->horizontalScrollBar()->maximum());
    settle(300);
    if (!save(window.grab(), out.filePath("issue-41-basket-scrolled.png")))
        return 1;

    // the completing code edit of the order panel, with its list below it
    QWidget panel;
    auto* row = new QHBoxLayout(&panel);
    row->addWidget(new QLabel(QStringLiteral("证券代码")));
    auto* edit = new CompleteLineEdit;
    edit->setWordList({QStringLiteral("600000  浦发银行"), QStringLiteral("600036  招商银行"),
                       QStringLiteral("600519  贵州茅台"), QStringLiteral("000001  平安银行")});
    row->addWidget(edit);
    panel.resize(260, 40);
    panel.move(40, 40);
    panel.show();
    if (!QTest::qWaitForWindowExposed(&panel))
        return 1;
    QTest::keyClicks(edit, "60");
    settle(300);
    const QRect area = QRect(panel.frameGeometry().topLeft(), QSize(320, 160));
    if (!save(QApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()),
              out.filePath("issue-41-complete-edit.png")))
        return 1;
    return 0;
}
