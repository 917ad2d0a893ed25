#pragma once

#include "fundbasket/common/etfrecords.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

// A basket read from delimited documents (such as a spreadsheet saves as CSV or tab-separated
// text): the code and quantity of every line, their match against the ETF's creation/redemption list and the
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
    // A basket document is a few kilobytes; a larger file is not read.
    static constexpr qint64 MaxDocumentBytes = 16 * 1024 * 1024;

    // A line after a header that gave no entry, for the import's message.
    struct Refusal
    {
        QString file;     // the document's file name
        int line = 0;     // 1-based line of the document
        QString code;
        QString reason;
    };
    // What the documents gave: the entries of every file in list order (the lines after each
    // file's header), the lines refused and the files that gave nothing, each with its reason.
    struct Documents
    {
        std::vector<Entry> entries;
        std::vector<Refusal> refused;
        QStringList unreadable;   // "文件“a.xlsx”不是文本文件，...", one a file
        // The refused lines and unreadable files, one a line; empty when there are none.
        QString notes() const;
    };
    // Documents as spreadsheets save them: comma- or tab-separated (a tab in the first line),
    // fields in double quotes, in UTF-8, GBK or UTF-16 with its byte-order mark. The header is
    // the first of the first rows that names a code column ("证券代码"), and names the quantity
    // column ("数量"; else the one after the code). A document without one, or one that is not
    // text (a workbook), gives nothing and is named.
    static Documents readFiles(const QList<QString>& paths);
    // What one line after the header gave.
    enum class LineResult { Read, TooFewFields, NoCode, BadCode, BadQuantity };
    // Field 1 the code as written (white space around it removed, a market suffix that agrees
    // with it taken off), field 2 the quantity, a whole number that is not negative (thousands
    // separators and zero decimals as a sheet shows them), further fields ignored; entry is
    // written only for Read, reason for BadCode (more than 23 characters, a suffix of another market) and
    // BadQuantity (also a code without a quantity field). A line without a code is a blank row
    // of the spreadsheet.
    static LineResult readFields(const QStringList& fields, Entry* entry, QString* reason = nullptr);
    // One comma-separated line, as readFields reads it.
    static LineResult readLine(const QByteArray& line, Entry* entry, QString* reason = nullptr);

    // The last box of an import: "导入成功！" when every line was imported as written, else the
    // codes that are not in the list ("...非本ETF成分股") and the notes of the documents.
    static QString resultMessage(const std::vector<QByteArray>& notFound, const QString& notes);

    // For every entry in order, the first constituent of etf with its code, carrying the entry's
    // quantity; a code a sheet stored as a number (1, 700) matches the listed code it lost zeros
    // of. The head is etf's, counting the matches. Codes not in the list go to notFound (24-byte
    // fields) in entry order.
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
