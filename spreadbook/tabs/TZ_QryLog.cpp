/*
 * Configures CombRecordTab for log records: the constructor passes it one shared description that
 * holds the record size, the store call and the columns with their place in the record.
 */
#include "spreadbook/tabs/TZ_QryLog.h"

#include "platform/portfoliostore/PositionManagerCalls.h"
#include "spreadbook/common/TZ_QListView.h"

namespace comb {

// The description is a function static, built on the first call, so the reference stays valid
// after the return and can go to the base constructor.
const CombRecordTabKind& TZ_QryLog::tabKind()
{
    constexpr int right = CombRecordTabKind::Right;
    constexpr int centre = CombRecordTabKind::Centre;
    constexpr int left = CombRecordTabKind::Left;
    // the model shows the kind as text and the time with its milliseconds
    static const CombRecordTabKind kind{
        "TZ_QryLog",
        TZ_QListView::KindLog,
        int(sizeof(ComTradeLogRecord)),
        &TZ_COMPOS_GetAllComTradeLogInfo_1,
        "tableViewLog",
        {
            {QStringLiteral("序"), 45, right, 0, 0, Tc_RowNumber},
            {QStringLiteral("日期"), 100, centre, 0, 4, Tc_Date},
            {QStringLiteral("时间"), 100, centre, 4, 4, Tc_Time},
            {QStringLiteral("类型"), 85, centre, 12, 4, Tc_Int},
            {QStringLiteral("日志信息"), 550, left, 16, 256, Tc_Text},
        }};
    return kind;
}

TZ_QryLog::TZ_QryLog(QWidget* parent) : CombRecordTab(tabKind(), parent) {}

} // namespace comb
