#pragma once

#include "deskwidgets/record/TcColumnSetItem.h"
#include <QList>
#include <QString>
#include <cstddef>
#include <functional>

struct AnswerHead;
class QByteArray;
class CTZTradeBase;
class QWidget;
class TcTableView;

// What the stock module's order, fill and statistics tabs share: their column sets, the
// code and trade-type filter of their bottom strip, the record texts and the message boxes.
class QueryViewSupport
{
public:
    // One column as the views list it; the title is translated in the view's context.
    struct Column
    {
        const char* title;
        int width;
        int alignment;
        int offset;
        int size;
        int type;
    };
    static constexpr int kCentre = 0x84;
    static constexpr int kRight = 0x82;

    // Index of the type filter: 全部, 买入, 卖出, 其他 (every kind but buys and sells).
    enum TypeFilter { TYPE_ALL = 0, TYPE_BUY = 1, TYPE_SELL = 2, TYPE_OTHER = 3 };

    template <std::size_t N>
    static QList<TcColumnSetItem> columnSet(const char* context, const Column (&columns)[N])
    {
        return columnSet(context, columns, int(N));
    }
    static QList<TcColumnSetItem> columnSet(const char* context, const Column* columns, int count);

    // The Hong Kong connects (13, 14) are traded in another module: their records never show.
    static bool isHongKongConnect(int exchange);
    // Whether a record passes the strip: not Hong Kong connect, its code (GBK, at most width
    // bytes) holding filterCode when that is not empty, its trade type matching the type index.
    static bool keeps(const char* code, std::size_t width, int exchange, int tradeType, const QString& filterCode,
                      int typeIndex);

    // Runs ask when the trade object knows its account, looking for it first while it knows
    // none (a tab shown before its account timer found the account asks at once: the timer
    // stops when the account is known and would not ask). false when there is no account yet.
    static bool askWithAccount(CTZTradeBase& trade, const std::function<void()>& ask);

    // Trade kinds a single cancel leaves out (ETF creation and redemption, new issues,
    // placings and the like): the broker cancels them by other means.
    static bool isUncancellableKind(int tradeType);

    // Whether a native event is a WM_TRADE_ANSWER; its head is copied into head (false in
    // hasHead when the message carries none). The sender owns the head: it is copied first.
    static bool readTradeAnswer(const QByteArray& eventType, void* message, AnswerHead& head, bool& hasHead);

    // A GBK text field of a record, NUL-terminated inside its width or filling it.
    static QString fieldText(const char* field, std::size_t width);
    template <std::size_t N>
    static QString fieldText(const char (&field)[N])
    {
        return fieldText(field, N);
    }

    // Hands count records of the table's row size to its TZ_QListView (none clears it) and
    // repaints; the records are copied.
    static void showRecords(TcTableView* table, const void* records, int count);

    // The module's "提示" box of the given width; true when accepted.
    static bool messageBox(QWidget* parent, const QString& text, int width);
};
