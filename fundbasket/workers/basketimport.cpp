/*
 * Turns basket text, either whole documents or single comma-separated lines, into code and
 * quantity entries and matches them against the constituents of an ETF. Both readers end in the
 * same field parser, so a code or quantity is accepted or refused under the same rules in either
 * case. Matching then copies the listed constituents with the imported quantities, and a separate
 * step groups codes that occur more than once. Problems don't stop an import: they are collected
 * as unreadable documents, refused lines or unmatched codes and turned into text for the user.
 */
#include "fundbasket/workers/basketimport.h"

#include "fundbasket/common/logcategories.h"
#include "platform/win32/CodePage.h"
#include "spreadbook/import/BasketText.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <map>

namespace {

// The length is capped at width because a code that fills its field has no terminating zero. An
// array shorter than 24 bytes needs its own width passed in.
std::string codeText(const char* code, size_t width = 24)
{
    return std::string(code, strnlen(code, width));
}

} // namespace

// Documents that gave nothing come first, then the refused lines in reading order. Lines without a
// code don't appear here, since readFiles drops them silently.
QString BasketImport::Documents::notes() const
{
    QStringList lines = unreadable;
    for (const Refusal& refusal : refused) {
        lines << QStringLiteral("%1 第%2行 %3：%4未导入")
                     .arg(refusal.file)
                     .arg(refusal.line)
                     .arg(refusal.code, refusal.reason);
    }
    return comb::BasketText::listed(lines);
}

// Entries of all paths are gathered into one list in path order, so the same code in two documents
// gives two entries. A document that fails is noted and skipped, and the others are still read.
BasketImport::Documents BasketImport::readFiles(const QList<QString>& paths)
{
    Documents documents;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        QFile file(path);
        // The size is tested before readAll, so an oversized document is never loaded into memory.
        if (!file.open(QIODevice::ReadOnly) || file.size() > MaxDocumentBytes) {
            qCWarning(logMarket) << "basket import: cannot read" << path << file.errorString() << file.size();
            documents.unreadable << QStringLiteral("文件“%1”无法读取").arg(name);
            continue;
        }
        const QByteArray bytes = file.readAll();
        // a workbook or any other binary file is named in one sentence, never shown as text
        if (!comb::BasketText::isText(bytes)) {
            qCWarning(logMarket) << "basket import: not a text document" << path;
            documents.unreadable << QStringLiteral("文件“%1”不是文本文件，请另存为CSV后再导入").arg(name);
            continue;
        }
        const QString text = comb::BasketText::decode(bytes);
        const QList<comb::BasketText::Line> lines = comb::BasketText::split(text, comb::BasketText::separatorOf(text));
        QList<QStringList> rows;
        // Only the first kHeaderRows lines are searched for the column titles, so title lines
        // above them are tolerated up to that limit.
        for (int i = 0; i < lines.size() && i < comb::BasketText::kHeaderRows; ++i)
            rows << lines[i].fields;
        comb::BasketText::Header header;
        // a document whose columns cannot be found gives nothing rather than a wrong basket
        if (!comb::BasketText::findHeader(rows, &header)) {
            qCWarning(logMarket) << "basket import: no code column in" << path;
            documents.unreadable << QStringLiteral("文件“%1”中没有找到代码列（如“证券代码”），未导入").arg(name);
            continue;
        }
        // Everything up to and including the header row is left out of the data.
        for (int i = header.row + 1; i < lines.size(); ++i) {
            const QStringList& fields = lines[i].fields;
            // Puts the two columns into the fixed order readFields expects, code at 0 and quantity
            // at 1, wherever they stand in the document. With the code in column 3 and the
            // quantity in column 5, fields 3 and 5 become 0 and 1. A row too short for the
            // quantity column passes on the code alone.
            QStringList picked{fields.value(header.code)};
            if (header.quantity < fields.size())
                picked << fields[header.quantity];
            Entry entry;
            QString reason;
            switch (readFields(picked, &entry, &reason)) {
            case LineResult::Read:
                documents.entries.push_back(entry);
                break;
            case LineResult::BadCode:
            case LineResult::BadQuantity:
                qCWarning(logMarket) << "basket import:" << path << "line" << lines[i].number << reason;
                documents.refused.push_back({name, lines[i].number, picked.value(0).trimmed(), reason});
                break;
            case LineResult::NoCode:
            case LineResult::TooFewFields:
                break;
            }
        }
    }
    return documents;
}

// Writes entry only when it returns Read, and sets reason only for BadCode and BadQuantity; reason
// may be null, entry may not.
BasketImport::LineResult BasketImport::readFields(const QStringList& fields, Entry* entry, QString* reason)
{
    // the code as written (its market suffix checked and taken off); zeros a sheet dropped are
    // given back when it is matched against the list, which knows the codes that exist
    QString refusal;
    const QByteArray code = win32::toGbk(comb::BasketText::marketCode(fields.value(0), &refusal));
    if (fields.size() < 2 && code.isEmpty())
        return LineResult::TooFewFields;
    if (code.isEmpty())
        return LineResult::NoCode;
    if (!refusal.isEmpty()) {
        if (reason)
            *reason = refusal;
        return LineResult::BadCode;
    }
    // the constituent holds its quantity in 32 bits: a larger number would come back as another
    qint64 quantity = 0;
    const QString cell = fields.value(1);
    const auto read = comb::BasketText::wholeQuantity(cell, comb::BasketText::kMaxQuantity, &quantity);
    if (read != comb::BasketText::Quantity::Whole) {
        if (reason)
            *reason = comb::BasketText::quantityReason(read, cell);
        return LineResult::BadQuantity;
    }
    // Clearing the whole field first leaves zeros behind a short code, which is how strnlen finds
    // its end later.
    std::memset(entry->code, 0, sizeof entry->code);
    std::memcpy(entry->code, code.constData(), size_t(code.size()));
    entry->quantity = quantity;
    return LineResult::Read;
}

BasketImport::LineResult BasketImport::readLine(const QByteArray& line, Entry* entry, QString* reason)
{
    // The separator is fixed to a comma here, whereas readFiles detects it from the document.
    const QList<comb::BasketText::Line> records =
        comb::BasketText::split(comb::BasketText::decode(line), QLatin1Char(','));
    return readFields(records.isEmpty() ? QStringList() : records.first().fields, entry, reason);
}

QString BasketImport::resultMessage(const std::vector<QByteArray>& notFound, const QString& notes)
{
    QStringList parts;
    if (!notFound.empty())
        parts << codesMessage(notFound, QStringLiteral("\n非本ETF成分股"));
    if (!notes.isEmpty())
        parts << notes;
    return parts.isEmpty() ? QStringLiteral("导入成功！") : parts.join(QLatin1Char('\n'));
}

// The result follows the order of the entries, not of the ETF's list, and keeps repeated codes as
// separate constituents. Constituents without an entry are absent from it.
EtfFullInfo BasketImport::match(const std::vector<Entry>& entries, const EtfFullInfo& etf,
                                std::vector<QByteArray>* notFound)
{
    EtfFullInfo result;
    result.head = etf.head;
    const auto inList = [&](const std::string& code) {
        return std::find_if(etf.components.begin(), etf.components.end(),
                            [&](const CTZMD_struETFRedemptionCodeList& c) { return codeText(c.code) == code; });
    };
    for (const Entry& entry : entries) {
        // as written when the list knows it, padded only when the padded code is the listed one
        const QString written = win32::fromGbk(entry.code, int(strnlen(entry.code, sizeof entry.code)));
        const std::string code = win32::toGbk(comb::BasketText::resolvedCode(written, [&](const QString& candidate) {
                                                  return inList(win32::toGbk(candidate).toStdString())
                                                         != etf.components.end();
                                              })).toStdString();
        const auto found = inList(code);
        if (found == etf.components.end()) {
            // Reported as written, not padded, and with the full field width; codesMessage cuts
            // the trailing zeros.
            if (notFound)
                notFound->push_back(QByteArray(entry.code, int(sizeof entry.code)));
            continue;
        }
        // A copy of the listed record, so everything except the quantity stays as the ETF defines
        // it.
        CTZMD_struETFRedemptionCodeList component = *found;
        component.quantity = static_cast<std::int32_t>(entry.quantity);
        result.components.push_back(component);
    }
    // The head was copied from the full ETF, so its count has to be set to the constituents
    // actually kept.
    result.head.componentCount = static_cast<std::int32_t>(result.components.size());
    return result;
}

// Splits the constituents into codes that occur once, codes repeated with one quantity, and codes
// with several quantities, and returns them in that order, each part sorted by code. For A 100, B
// 200, B 200, C 300, C 100 the components are A 100, B 200, C 100, C 300, repeatedCodes holds B,
// and mostQuantities is 2.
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
        // Taken before the branches below, so codes that occur once count too.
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
        // One constituent per distinct quantity remains, so these codes still occur more than once
        // in the result.
        for (const auto& kept : byQuantity)
            severalQuantities.push_back(kept.second);
    }
    result.components.insert(result.components.end(), repeated.begin(), repeated.end());
    result.components.insert(result.components.end(), severalQuantities.begin(), severalQuantities.end());
    return result;
}

// A comma follows each code, the last one included, and tail is appended directly after it.
QString BasketImport::codesMessage(const std::vector<QByteArray>& codes, const QString& tail)
{
    QString text = QStringLiteral("代码：");
    for (const QByteArray& code : codes)
        text += win32::fromGbk(code.constData(), int(strnlen(code.constData(), size_t(code.size())))) + QLatin1Char(',');
    return text + tail;
}
