/*
 * Shared static helpers for the query tabs: they build column sets, filter records, decode trade
 * answer messages and hand record blocks to the table model. They hold no state of their own;
 * results go back through return values and reference parameters.
 */
#include "equitydesk/query/QueryViewSupport.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/record/TcTableView.h"
#include "equitydesk/TZ_QListView.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include "platform/tradehub/CTZTradeBase.h"
#include "platform/tradehub/StockTradeRecords.h"
#include "platform/win32/CodePage.h"
#include <QColor>
#include <QCoreApplication>
#include <QRect>
#include <QSize>
#include <cstring>

// The titles are translated under the caller's context, so that must be the name under which the
// tab's texts are catalogued.
QList<TcColumnSetItem> QueryViewSupport::columnSet(const char* context, const Column* columns, int count)
{
    QList<TcColumnSetItem> items;
    for (int i = 0; i < count; ++i) {
        const Column& c = columns[i];
        items.append({QCoreApplication::translate(context, c.title), c.width, c.alignment, c.offset, c.size, c.type});
    }
    return items;
}

bool QueryViewSupport::isHongKongConnect(int exchange)
{
    return exchange == TRADE_EXCHANGE_SH_HK || exchange == TRADE_EXCHANGE_SZ_HK;
}

// The code filter matches anywhere in the code: "0051" keeps 600519. Trade type 3 passes only
// TYPE_OTHER among the three named choices, and an index outside them, such as -1, keeps every
// type.
bool QueryViewSupport::keeps(const char* code, std::size_t width, int exchange, int tradeType,
                             const QString& filterCode, int typeIndex)
{
    if (isHongKongConnect(exchange))
        return false;
    if (!filterCode.isEmpty() && !fieldText(code, width).contains(filterCode))
        return false;
    const bool buy = tradeType == 1;
    const bool sell = tradeType == 2;
    switch (typeIndex) {
    case TYPE_BUY:
        return buy;
    case TYPE_SELL:
        return sell;
    case TYPE_OTHER:
        return !buy && !sell;
    default:
        return true;
    }
}

bool QueryViewSupport::askWithAccount(CTZTradeBase& trade, const std::function<void()>& ask)
{
    // The lookup runs only while the server id is still -1; a result of 0 means no account, and
    // ask is then not called.
    if (trade.m_nTradeServerId == -1 && trade.GetTradeAccountInfo() == 0)
        return false;
    ask();
    return true;
}

// The kinds form a list, not a range: 7 and 8 lie between listed values yet return false.
bool QueryViewSupport::isUncancellableKind(int tradeType)
{
    switch (tradeType) {
    case 3: case 4: case 5: case 6: case 9: case 10: case 50: case 51: case 52: case 60: case 61:
        return true;
    default:
        return false;
    }
}

// True means that the message is a trade answer, even one without a head; head is left untouched
// then, so callers must test hasHead before reading it.
bool QueryViewSupport::readTradeAnswer(const QByteArray& eventType, void* message, AnswerHead& head, bool& hasHead)
{
    hasHead = false;
    if (eventType != "windows_generic_MSG" || !message)
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_TRADE_ANSWER)
        return false;
    if (msg->wParam) {
        std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
        hasHead = true;
    }
    return true;
}

// A field that fills its whole width has no terminator, hence the bounded length.
QString QueryViewSupport::fieldText(const char* field, std::size_t width)
{
    return win32::fromGbk(field, static_cast<int>(strnlen(field, width)));
}

bool QueryViewSupport::messageBox(QWidget* parent, const QString& text, int width)
{
    return OnMessageBoxWnd(parent, QCoreApplication::translate("QueryViewSupport", "提示"), text, QSize(width, 150),
                           QRect(25, 0, 25, 0), QColor(240, 240, 240));
}

// The count is in records, not bytes; the model must already know the record size through
// setTcItemSize.
void QueryViewSupport::showRecords(TcTableView* table, const void* records, int count)
{
    auto* model = qobject_cast<TZ_QListView*>(table->getTcTableModel());
    if (!model)
        return;
    if (!records || count <= 0)
        model->clearModelData();
    else
        model->setByteData(static_cast<const char*>(records), count);
    table->viewport()->update();
}
