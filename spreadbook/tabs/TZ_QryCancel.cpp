/*
 * Describes the table of cancellable orders, taking its columns from TZ_QryEntrust and fetching
 * its rows with a store call of its own. The borrowed offsets hold because both tabs read
 * ComTradeOrderRecord.
 */
#include "spreadbook/tabs/TZ_QryCancel.h"

#include "platform/portfoliostore/PositionManagerCalls.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/tabs/TZ_QryEntrust.h"

namespace comb {

namespace {

// the orders tab's columns over the same record, without the status and the date: the
// shareholder code closes the row
QList<TcColumnSetItem> cancellableColumns()
{
    QList<TcColumnSetItem> columns;
    // Each item is a copy, so the narrower time column leaves the orders tab as it is. Columns are
    // picked by title, so a title changed there must change here too. Its 14 columns become 13:
    // two dropped, one added.
    for (TcColumnSetItem item : TZ_QryEntrust::tabKind().columns) {
        if (item.title == QStringLiteral("委托状态") || item.title == QStringLiteral("日期"))
            continue;
        if (item.title == QStringLiteral("时间"))
            item.width = 70;
        columns << item;
    }
    columns << TcColumnSetItem{QStringLiteral("股东代码"), 120, CombRecordTabKind::Right, 140, 16, Tc_Text};
    return columns;
}

} // namespace

const CombRecordTabKind& TZ_QryCancel::tabKind()
{
    static const CombRecordTabKind kind{"TZ_QryCancel",
                                        TZ_QListView::KindCancellable,
                                        int(sizeof(ComTradeOrderRecord)),
                                        &TZ_COMPOS_GetAllComTradeCancelInfo_1,
                                        "tableViewCancel",
                                        cancellableColumns()};
    return kind;
}

TZ_QryCancel::TZ_QryCancel(QWidget* parent) : CombRecordTab(tabKind(), parent) {}

} // namespace comb
