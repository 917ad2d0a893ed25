#pragma once

#include "fundbasket/common/etfrecords.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// A basket read from comma-separated documents (such as a spreadsheet saves as CSV): the code
// and quantity of every line, their match against the ETF's creation/redemption list and the
// clean-up of codes named more than once. Everything works on the data handed in; the market
// worker asks the user and stores the result.
class BasketImport
{
public:
    // One line of a document.
    struct Entry
    {
        char code[24];           // at most 23 bytes, NUL-terminated
        std::int64_t quantity;
    };

    // A code may come with at most this many different quantities.
    static constexpr int MaxQuantitiesPerCode = 5;

    // The entries of every file in list order, each file's first line (its header) skipped;
    // a file that cannot be opened gives none.
    static std::vector<Entry> readFiles(const QList<QString>& paths);
    // What one line after the header gave.
    enum class LineResult { Read, TooFewFields, NoCode, CodeTooLong };
    // Field 1 the code (white space around it removed), field 2 the quantity as a decimal
    // integer, further fields ignored; entry is written only for Read. A line without a code
    // is a blank row of the spreadsheet.
    static LineResult readLine(const QByteArray& line, Entry* entry);
    // The quantity field: 0 for a text that is not a decimal integer or does not fit the
    // constituent's 32-bit quantity.
    static std::int64_t readQuantity(const QByteArray& field);

    // For every entry in order, the first constituent of etf with its code, carrying the entry's
    // quantity; the head is etf's, counting the matches. Codes not in the list go to notFound
    // (24-byte fields) in entry order.
    static EtfFullInfo match(const std::vector<Entry>& entries, const EtfFullInfo& etf,
                             std::vector<QByteArray>* notFound);

    // What the duplicate rules make of a matched list.
    struct Duplicates
    {
        // Codes in code order: first those named once, then those named several times with
        // one quantity (kept once), then those with several quantities (one constituent per
        // quantity, the last of each, ascending).
        std::vector<CTZMD_struETFRedemptionCodeList> components;
        std::vector<std::string> repeatedCodes;   // named several times with one quantity
        int mostQuantities = 0;                   // the most quantities any code came with
        bool tooManyQuantities() const { return mostQuantities > MaxQuantitiesPerCode; }
    };
    static Duplicates sortOutDuplicates(const std::vector<CTZMD_struETFRedemptionCodeList>& components);

    // "代码：" with each code (local 8-bit) followed by ",", then the tail.
    static QString codesMessage(const std::vector<QByteArray>& codes, const QString& tail);
};
