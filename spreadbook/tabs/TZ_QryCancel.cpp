#include "spreadbook/tabs/TZ_QryCancel.h"

#include "platform/portfoliostore/PositionManagerCalls.h"
#include "spreadbook/common/TZ_QListView.h"

namespace comb {

namespace {

constexpr int kRight = CombRecordTabKind::Right;
constexpr int kCentre = CombRecordTabKind::Centre;

} // namespace

// the order record without its status and date: the shareholder code closes the row
const CombRecordTabKind& TZ_QryCancel::tabKind()
{
    static const CombRecordTabKind kind{
        "TZ_QryCancel",
        TZ_QListView::KindCancellable,
        int(sizeof(ComTradeOrderRecord)),
        &TZ_COMPOS_GetAllComTradeCancelInfo_1,
        "tableViewCancel",
        {
            {QStringLiteral("序"), 30, kRight, 0, 0, Tc_RowNumber},
            {QStringLiteral("时间"), 70, kCentre, 492, 4, Tc_Time},
            {QStringLiteral("代码"), 70, kCentre, 188, 24, Tc_Code},
            {QStringLiteral("证券名称"), 80, kCentre, 212, 40, Tc_Name},
            {QStringLiteral("类别"), 60, kCentre, 480, 4, Tc_TradeType},
            {QStringLiteral("委托数量"), 80, kCentre, 496, 8, Tc_Int64},
            {QStringLiteral("委托价格"), 80, kRight, 504, 8, Tc_Price},
            {QStringLiteral("成交数量"), 70, kRight, 512, 8, Tc_Int64},
            {QStringLiteral("成交价格"), 70, kRight, 520, 8, Tc_Price},
            {QStringLiteral("撤单数量"), 80, kRight, 528, 8, Tc_Int64},
            {QStringLiteral("合同号"), 70, kRight, 302, 24, Tc_Text},
            {QStringLiteral("市场"), 60, kRight, 136, 4, Tc_Exchange},
            {QStringLiteral("股东代码"), 120, kRight, 140, 16, Tc_Text},
        }};
    return kind;
}

TZ_QryCancel::TZ_QryCancel(QWidget* parent) : CombRecordTab(tabKind(), parent) {}

} // namespace comb
