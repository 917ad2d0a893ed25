#include "spreadbook/import/BasketSheet.h"

#include "platform/win32/CodePage.h"
#include <cstring>

namespace comb {

int BasketSheet::TradeKindFromText(const QString& text)
{
    static const char* const kinds[] = {"买入",     "卖出",     "融资买入", "融券卖出", "买入开仓",
                                        "买入平仓", "卖出开仓", "卖出平仓", "备兑开仓", "备兑平仓"};
    for (int i = 0; i < int(sizeof kinds / sizeof kinds[0]); ++i) {
        if (text == QString::fromUtf8(kinds[i]))
            return i;
    }
    return -1;
}

QString BasketSheet::PaddedCode(const QString& text)
{
    bool number = false;
    const qlonglong value = text.toLongLong(&number);
    if (number && value > 0 && value < 100000)
        return QStringLiteral("%1").arg(value, 6, 10, QLatin1Char('0'));
    return text;
}

std::vector<BasketDetailRecord> BasketSheet::ParseBasketSheet(const QList<QStringList>& rows)
{
    std::vector<BasketDetailRecord> records;
    BasketDetailRecord record;
    std::memset(&record, 0, sizeof record);
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList& cells = rows[i];
        if (cells.size() > 0) {
            std::memset(record.code, 0, sizeof record.code);
            win32::copyGbk(record.code, int(sizeof record.code), PaddedCode(cells[0]));
        }
        if (cells.size() > 1) {
            bool number = false;
            const qlonglong quantity = cells[1].toLongLong(&number, 10);
            record.quantity = number ? quantity : 0;
        }
        record.reserved76 = -1;
        if (cells.size() > 3)
            record.direction = TradeKindFromText(cells[3]);
        records.push_back(record);
    }
    return records;
}

} // namespace comb
