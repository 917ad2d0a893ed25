#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

    // A code that a sheet stored as a number gets its leading zeros back: 1 -> "000001" (up to
    // five digits); any other cell stays as it is.
    static QString paddedCode(const QString& cell);
};

} // namespace comb
