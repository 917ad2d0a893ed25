#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <limits>

namespace comb {

// Cells and lines of basket documents as spreadsheet programs write them. Both basket imports
// (the combination module's workbooks and the ETF module's CSV documents) read their codes and
// quantities through these, so that one file means one basket in both.
class BasketText
{
public:
    // The text of a document: UTF-16 after its byte-order mark, UTF-8 (with or without its
    // mark), anything else GBK, the local code page in which spreadsheets save CSV here.
    static QString decode(const QByteArray& bytes);

    // True when the bytes look like a text document rather than some binary file: no NUL byte
    // outside UTF-16 and a decodable text.
    static bool isText(const QByteArray& bytes);

    // One record of delimited text with the document line it starts on (1-based).
    struct Line
    {
        int number = 0;
        QStringList fields;
    };
    // The records of delimited text as spreadsheets write it: fields in double quotes may hold
    // the separator, line ends and "" for a quote; CR LF, LF and CR end a record.
    static QList<Line> split(const QString& text, QChar separator);
    // A tab when the first line holds one (tab-separated export), else a comma.
    static QChar separatorOf(const QString& text);

    // The largest quantity per copy (or per creation unit) a basket document may give: what an
    // ETF constituent's 32-bit field holds. Beyond it a cell is a slip, not a basket.
    static constexpr qint64 kMaxQuantity = std::numeric_limits<std::int32_t>::max();

    // Where a document's columns are: the first of its first kHeaderRows rows with a cell that
    // names codes ("证券代码", "code"); the quantity column is the first cell after it that names
    // a quantity ("数量", "股数", "quantity"), else the one after the code.
    struct Header
    {
        int row = 0;
        int code = 0;
        int quantity = 1;
    };
    static constexpr int kHeaderRows = 10;
    static bool findHeader(const QList<QStringList>& rows, Header* header);

    // A code cell as written: white space around it removed, a market suffix taken off when it
    // agrees with the code ("600000.SH", "000001.SZ", "00700.HK"); reason says why a cell is no
    // code (a suffix of another market, more than 23 characters).
    static QString marketCode(const QString& cell, QString* reason);
    // Whether a code exists (in the ETF's list, in the code table).
    using Known = std::function<bool(const QString& code)>;
    // The code a document means: as written when it is known; a number that lost its leading
    // zeros (1 for 000001, 700 for 00700) padded only when the padded code is the known one;
    // else as written, except that a number of fewer than five digits, which no code is, gets
    // its six digits back.
    static QString resolvedCode(const QString& code, const Known& known);

    // How a quantity cell reads.
    enum class Quantity { Whole, Empty, NotNumber, NotWhole, Negative, TooLarge };
    // A whole number as a sheet shows it: white space around it, thousands separators
    // ("1,000") and zero decimals ("100.00") are taken; value is set for Whole only.
    static Quantity wholeQuantity(const QString& cell, qint64 maximum, qint64* value);
    // Why a quantity is refused, for the import's message ("数量“100.5”不是整数").
    static QString quantityReason(Quantity kind, const QString& cell);

    // The rows an import left out, one a line: at most kNamedRows are named, the rest counted,
    // so that the box stays on the screen.
    static QString listed(const QStringList& notes);
    static constexpr int kNamedRows = 20;

};

} // namespace comb
