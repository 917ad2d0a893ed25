#pragma once

#include <QString>

// The texts the tables show for the small codes of trade records: order and fill statuses,
// exchanges, price types, approval statuses and trade kinds. One instance per process.
class TZTableDefine
{
public:
    static TZTableDefine* getInstance();

    QString entrustStatusToString(char status) const;
    QString businessStatusToString(char status) const;
    // An unknown exchange reads "未知市场[code]".
    QString exchangeTypeToString(int exchange) const;
    QString priceTypeToString(int priceType) const;
    QString reportTypeToString(int reportStatus) const;
    QString tradeTypeToString(int tradeType) const;

    TZTableDefine(const TZTableDefine&) = delete;
    TZTableDefine& operator=(const TZTableDefine&) = delete;

protected:
    // The business widget library adds its own table on top of these.
    TZTableDefine() = default;
    ~TZTableDefine() = default;

    struct CodeText
    {
        int code;
        const char* text;   // UTF-8
    };
    // The text of code in a table, empty when the table does not hold it.
    template <int N>
    static QString textOf(const CodeText (&table)[N], int code)
    {
        for (const CodeText& entry : table)
            if (entry.code == code)
                return QString::fromUtf8(entry.text);
        return QString();
    }
};
