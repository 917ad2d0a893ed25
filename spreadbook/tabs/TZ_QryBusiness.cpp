/*
 * Describes the fills table as data: the record size, the store call that fetches the rows and the
 * columns by byte offset in ComTradeFillRecord. The constructor hands this description to
 * CombRecordTab and adds no behaviour of its own.
 */
#include "spreadbook/tabs/TZ_QryBusiness.h"

#include "platform/portfoliostore/PositionManagerCalls.h"
#include "spreadbook/common/TZ_QListView.h"

namespace comb {

namespace {

constexpr int kRight = CombRecordTabKind::Right;
constexpr int kCentre = CombRecordTabKind::Centre;

} // namespace

const CombRecordTabKind& TZ_QryBusiness::tabKind()
{
    // Built once, at the first call, and returned by reference for the life of the program.
    // Offsets must follow ComTradeFillRecord: the status is the single byte at 503, just before
    // the category at 504. Code, name, contract number and market share their offsets with the
    // orders tab.
    static const CombRecordTabKind kind{
        "TZ_QryBusiness",
        TZ_QListView::KindFill,
        int(sizeof(ComTradeFillRecord)),
        &TZ_COMPOS_GetAllComTradeBusinessInfo_1,
        "tableViewBusiness",
        {
            {QStringLiteral("序"), 30, kRight, 0, 0, Tc_RowNumber},
            {QStringLiteral("时间"), 80, kCentre, 516, 4, Tc_Time},
            {QStringLiteral("代码"), 70, kCentre, 188, 24, Tc_Code},
            {QStringLiteral("证券名称"), 80, kCentre, 212, 40, Tc_Name},
            {QStringLiteral("类别"), 60, kCentre, 504, 4, Tc_TradeType},
            {QStringLiteral("成交状态"), 80, kCentre, 503, 1, Tc_Int},
            {QStringLiteral("委托数量"), 80, kCentre, 520, 8, Tc_Int64},
            {QStringLiteral("委托价格"), 80, kRight, 528, 8, Tc_Price},
            {QStringLiteral("成交数量"), 70, kRight, 536, 8, Tc_Int64},
            {QStringLiteral("成交价格"), 70, kRight, 544, 8, Tc_Price},
            {QStringLiteral("撤单数量"), 80, kRight, 552, 8, Tc_Int64},
            {QStringLiteral("合同号"), 70, kRight, 302, 24, Tc_Text},
            {QStringLiteral("市场"), 60, kRight, 136, 4, Tc_Exchange},
            {QStringLiteral("日期"), 100, kRight, 512, 4, Tc_Date},
        }};
    return kind;
}

TZ_QryBusiness::TZ_QryBusiness(QWidget* parent) : CombRecordTab(tabKind(), parent) {}

} // namespace comb
