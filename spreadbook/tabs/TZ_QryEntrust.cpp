/*
 * Describes the orders table as data: the record size, the store call that fetches the rows and
 * the columns by byte offset in ComTradeOrderRecord. The constructor passes the description to
 * CombRecordTab, and TZ_QryCancel builds its own columns from the same list.
 */
#include "spreadbook/tabs/TZ_QryEntrust.h"

#include "platform/portfoliostore/PositionManagerCalls.h"
#include "spreadbook/common/TZ_QListView.h"

namespace comb {

namespace {

constexpr int kRight = CombRecordTabKind::Right;
constexpr int kCentre = CombRecordTabKind::Centre;

} // namespace

const CombRecordTabKind& TZ_QryEntrust::tabKind()
{
    // Built once, at the first call. TZ_QryCancel finds the time, status and date columns by their
    // titles, so renaming one here affects that tab. The status is the single byte at 479, just
    // before the category at 480.
    static const CombRecordTabKind kind{
        "TZ_QryEntrust",
        TZ_QListView::KindOrder,
        int(sizeof(ComTradeOrderRecord)),
        &TZ_COMPOS_GetAllComTradeEntrustInfo_1,
        "tableViewEntrust",
        {
            {QStringLiteral("序"), 30, kRight, 0, 0, Tc_RowNumber},
            {QStringLiteral("时间"), 80, kCentre, 492, 4, Tc_Time},
            {QStringLiteral("代码"), 70, kCentre, 188, 24, Tc_Code},
            {QStringLiteral("证券名称"), 80, kCentre, 212, 40, Tc_Name},
            {QStringLiteral("类别"), 60, kCentre, 480, 4, Tc_TradeType},
            {QStringLiteral("委托状态"), 80, kCentre, 479, 1, Tc_Int},
            {QStringLiteral("委托数量"), 80, kCentre, 496, 8, Tc_Int64},
            {QStringLiteral("委托价格"), 80, kRight, 504, 8, Tc_Price},
            {QStringLiteral("成交数量"), 70, kRight, 512, 8, Tc_Int64},
            {QStringLiteral("成交价格"), 70, kRight, 520, 8, Tc_Price},
            {QStringLiteral("撤单数量"), 80, kRight, 528, 8, Tc_Int64},
            {QStringLiteral("合同号"), 70, kRight, 302, 24, Tc_Text},
            {QStringLiteral("市场"), 60, kRight, 136, 4, Tc_Exchange},
            {QStringLiteral("日期"), 100, kRight, 488, 4, Tc_Date},
        }};
    return kind;
}

TZ_QryEntrust::TZ_QryEntrust(QWidget* parent) : CombRecordTab(tabKind(), parent) {}

} // namespace comb
