/*
 * Checks which cells of a TZ_QListView turn into date and time text, and which keep the plain
 * number. Each test builds one raw record, passes it through fill, which sets the kind, record
 * size, columns and header before the bytes, and reads row 0 back through cell. View kind, column
 * title and record length together decide the text.
 */
#include "equitydesk/TZ_QListView.h"
#include "platform/log/Log.h"
#include <QStandardItem>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A model of one record with the given column titles, every column reading the record's
// first int (type 3 = int32).
void fill(TZ_QListView& model, int kind, const QByteArray& record, const QStringList& titles)
{
    model.setViewKind(kind);
    model.setTcItemSize(record.size());
    QList<int> offsets, sizes, types;
    for (int i = 0; i < titles.size(); ++i) {
        offsets << 0;
        sizes << 4;
        types << 7;
    }
    model.setTcColumnSet(offsets, sizes, types);
    QList<QStandardItem*> header;
    for (const QString& title : titles)
        header << new QStandardItem(title);
    // The untitled extra item is the filler, so two titles give a header of three items over two
    // data columns.
    header << new QStandardItem();
    model.setHorHeader(header);
    model.setByteData(record);
}

QByteArray logRecord()
{
    TZ_struLog log;
    std::memset(&log, 0, sizeof log);
    log.date = 20220105;
    // Hour, minute, second and milliseconds in one int: 93015123 reads as 9:30:15.123, the hour
    // without a leading zero.
    log.time = 93015123;
    std::strcpy(log.message, "message");
    return QByteArray(reinterpret_cast<const char*>(&log), sizeof log);
}

QByteArray prePayRecord()
{
    QByteArray record(560, '\0');
    const std::int32_t date = 20220105;
    const std::int32_t time = 142530;
    // The date and time sit at 548 and 552 while the first int stays 0, so "0" in a cell means the
    // inherited text was used.
    std::memcpy(record.data() + 548, &date, 4);
    std::memcpy(record.data() + 552, &time, 4);
    return record;
}

QString cell(const TZ_QListView& model, int column)
{
    return model.data(model.index(0, column), Qt::DisplayRole).toString();
}

TEST(ListView, LogTimeColumnShowsDateAndTime)
{
    TZ_QListView model;
    EXPECT_EQ(model.viewKind(), 0);
    fill(model, TZ_QListView::KIND_LOG, logRecord(), {"时间", "内容"});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(model, 0), QStringLiteral("2022-01-05  9:30:15.123"));
    EXPECT_EQ(cell(model, 1), QStringLiteral("20220105")) << "other columns keep the inherited text";
}

TEST(ListView, PrePayCreationTimeAndKindsThatKeepTheInheritedText)
{
    TZ_QListView prePay;
    fill(prePay, TZ_QListView::KIND_PREPLACED, prePayRecord(), {"创建时间", "时间"});
    EXPECT_EQ(cell(prePay, 0), QStringLiteral("2022-01-05  14:25:30"));
    EXPECT_EQ(cell(prePay, 1), QStringLiteral("0")) << "a 时间 column of the pre-placed view is not reformatted";

    TZ_QListView fills;
    fill(fills, TZ_QListView::KIND_FILLS, logRecord(), {"时间", "创建时间"});
    EXPECT_EQ(cell(fills, 0), QStringLiteral("20220105"));
    EXPECT_EQ(cell(fills, 1), QStringLiteral("20220105"));

    TZ_QListView shortLog;
    // Eight bytes end long before offset 548, so the creation time must not be read from them.
    fill(shortLog, TZ_QListView::KIND_PREPLACED, QByteArray(8, '\0'), {"创建时间"});
    EXPECT_EQ(cell(shortLog, 0), QStringLiteral("0")) << "a record too short for the fields";
}

} // namespace
