#include "fundbasket/workers/basketimport.h"

#include "fundbasket/common/logcategories.h"
#include "platform/win32/CodePage.h"
#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

namespace {

std::string codeText(const char* code, size_t width = 24)
{
    return std::string(code, strnlen(code, width));
}

} // namespace

std::vector<BasketImport::Entry> BasketImport::readFiles(const QList<QString>& paths)
{
    std::vector<Entry> entries;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(logMarket) << "basket import: cannot open" << path << file.errorString();
            continue;
        }
        file.readLine();   // the header
        for (int lineNumber = 2; !file.atEnd(); ++lineNumber) {
            Entry entry;
            switch (readLine(file.readLine(), &entry)) {
            case LineResult::Read:
                entries.push_back(entry);
                break;
            case LineResult::CodeTooLong:
                qCWarning(logMarket) << "basket import: a code of more than 23 characters is skipped," << path << "line"
                                     << lineNumber;
                break;
            case LineResult::NoCode:
            case LineResult::TooFewFields:
                break;
            }
        }
    }
    return entries;
}

BasketImport::LineResult BasketImport::readLine(const QByteArray& line, Entry* entry)
{
    const QList<QByteArray> fields = line.split(',');
    if (fields.size() < 2)
        return LineResult::TooFewFields;
    const QByteArray code = fields[0].trimmed();
    if (code.isEmpty())
        return LineResult::NoCode;
    if (code.size() > int(sizeof entry->code) - 1)
        return LineResult::CodeTooLong;
    std::memset(entry->code, 0, sizeof entry->code);
    std::memcpy(entry->code, code.constData(), size_t(code.size()));
    entry->quantity = readQuantity(fields[1]);
    return LineResult::Read;
}

std::int64_t BasketImport::readQuantity(const QByteArray& field)
{
    bool isNumber = false;
    const qlonglong value = field.trimmed().toLongLong(&isNumber, 10);
    // the constituent holds its quantity in 32 bits: a larger number would come back as another
    if (!isNumber || value > std::numeric_limits<std::int32_t>::max()
        || value < std::numeric_limits<std::int32_t>::min())
        return 0;
    return value;
}

EtfFullInfo BasketImport::match(const std::vector<Entry>& entries, const EtfFullInfo& etf,
                                std::vector<QByteArray>* notFound)
{
    EtfFullInfo result;
    result.head = etf.head;
    for (const Entry& entry : entries) {
        const std::string code = codeText(entry.code);
        const auto found = std::find_if(etf.components.begin(), etf.components.end(),
                                        [&](const CTZMD_struETFRedemptionCodeList& c) { return codeText(c.code) == code; });
        if (found == etf.components.end()) {
            if (notFound)
                notFound->push_back(QByteArray(entry.code, int(sizeof entry.code)));
            continue;
        }
        CTZMD_struETFRedemptionCodeList component = *found;
        component.quantity = static_cast<std::int32_t>(entry.quantity);
        result.components.push_back(component);
    }
    result.head.componentCount = static_cast<std::int32_t>(result.components.size());
    return result;
}

BasketImport::Duplicates BasketImport::sortOutDuplicates(const std::vector<CTZMD_struETFRedemptionCodeList>& components)
{
    std::map<std::string, std::vector<CTZMD_struETFRedemptionCodeList>> byCode;
    for (const auto& component : components)
        byCode[codeText(component.code)].push_back(component);

    Duplicates result;
    std::vector<CTZMD_struETFRedemptionCodeList> repeated;
    std::vector<CTZMD_struETFRedemptionCodeList> severalQuantities;
    for (const auto& [code, group] : byCode) {
        std::map<std::int32_t, CTZMD_struETFRedemptionCodeList> byQuantity;   // ascending quantities
        for (const auto& component : group) {
            const std::int32_t quantity = component.quantity;   // a packed field: copied, not referenced
            byQuantity[quantity] = component;                   // the last one of a quantity stays
        }
        result.mostQuantities = std::max(result.mostQuantities, int(byQuantity.size()));
        if (group.size() == 1) {
            result.components.push_back(group.front());
            continue;
        }
        if (byQuantity.size() == 1) {
            repeated.push_back(byQuantity.begin()->second);
            result.repeatedCodes.push_back(code);
            continue;
        }
        for (const auto& kept : byQuantity)
            severalQuantities.push_back(kept.second);
    }
    result.components.insert(result.components.end(), repeated.begin(), repeated.end());
    result.components.insert(result.components.end(), severalQuantities.begin(), severalQuantities.end());
    return result;
}

QString BasketImport::codesMessage(const std::vector<QByteArray>& codes, const QString& tail)
{
    QString text = QStringLiteral("代码：");
    for (const QByteArray& code : codes)
        text += win32::fromGbk(code.constData(), int(strnlen(code.constData(), size_t(code.size())))) + QLatin1Char(',');
    return text + tail;
}
