/*
 * Feeds raw packed rows to a table model and checks what its columns give back: display text,
 * foreground colour, the raw value used for sorting, and the row order after a sort. The fixture
 * ties the model to a view, then sets the row size and the column set, both of which must be in
 * place before rows are shown. A test fills its rows, passes their bytes through show(), and reads
 * cells by row and column with text() and colour().
 */
#include "fundbasket/query/tcetftablemodel.h"
#include "viewkit/record/TZTableView.h"

#include <QColor>
#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One row of the test table: every presentation of the model over a field of its own.
#pragma pack(push, 1)
struct TestRow
{
    qint32 kind;        // 0
    char status;        // 4
    char dealStatus;    // 5
    char pad[2];
    qint64 price;       // 8
    qint32 milliTime;   // 16
    qint32 exchange;    // 20
    double signedValue; // 24
    qint32 logKind;     // 32
    char text[256];     // 36
};
#pragma pack(pop)
// Unpacked, the eight-byte alignment of price and signedValue would pad the size to 296. The
// column offsets are written by hand, so a field that grows or shrinks has to stop the build here
// instead of sending columns to the wrong bytes: the text starts at 36 and takes 256, which makes
// 292.
static_assert(sizeof(TestRow) == 292);

// These values are used directly as column indexes, so their order must match the list in
// testColumns().
enum Column { KindCol, StatusCol, DealCol, Price3Col, Price4Col, TimeCol, ExchangeCol, SignedCol, LogKindCol, TextCol };

QList<TZColumnSetItem> testColumns()
{
    // The fourth and fifth values are the byte offset and size of a TestRow field and must follow
    // any change there. The two price columns share offset 8, so a single stored price is checked
    // with three and with four decimals.
    return {
        {"类别", 80, 132, 0, 4, TZ_Int, BusinessKind},
        {"状态", 80, 132, 4, 1, TZ_Char, EntrustStatus},
        {"成交状态", 80, 132, 5, 1, TZ_Char, DealStatus},
        {"价格3", 80, 130, 8, 8, TZ_Int64, Price3},
        {"价格4", 80, 130, 8, 8, TZ_Int64, Price4},
        {"时间", 80, 130, 16, 4, TZ_Int, MilliTime},
        {"市场", 80, 132, 20, 4, TZ_Int, Exchange},
        {"盈亏", 80, 130, 24, 8, TZ_Double, SignedColor},
        {"类型", 80, 132, 32, 4, TZ_Int, LogKind},
        {"日志信息", 500, 129, 36, 256, TZ_Text, LogText},
    };
}

class EtfTableModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = new TcEtfTableModel(&view);
        view.setTcTableModel(model);
        model->setTcRowByteSize(int(sizeof(TestRow)));
        view.setTcColumnSet(testColumns());
    }

    void show(const std::vector<TestRow>& rows)
    {
        model->setByteData(reinterpret_cast<const char*>(rows.data()), int(rows.size()));
    }

    static TestRow row()
    {
        // Clearing the whole row leaves the fields a test does not set at zero and the text an
        // empty, terminated string.
        TestRow r;
        std::memset(&r, 0, sizeof r);
        return r;
    }

    QString text(int r, int c) const { return model->data(model->index(r, c), Qt::DisplayRole).toString(); }
    QColor colour(int r, int c) const { return model->data(model->index(r, c), Qt::ForegroundRole).value<QColor>(); }

    TZTableView view;
    TcEtfTableModel* model = nullptr;
};

const QColor kBase(0, 0, 0);
const QColor kRed(255, 0, 30);
const QColor kGreen(0, 128, 0);

TEST_F(EtfTableModelTest, BusinessKindsTextAndColour)
{
    struct Case { qint32 kind; const char* text; QColor colour; };
    // Kinds 3 and 63 have a name but keep the base colour, so having a text does not imply a
    // colour. Kinds 17, 19, 20 and 0 yield an empty text, not the number.
    const Case cases[] = {
        {1, "买入", kRed},     {2, "卖出", kGreen},   {11, "融资买入", kRed}, {12, "融券卖出", kGreen},
        {13, "买券还券", kRed}, {14, "卖券还款", kGreen}, {3, "ETF申购", kBase}, {63, "逆回购", kBase},
        {17, "", kBase},       {19, "", kBase},       {20, "", kBase},       {0, "", kBase},
    };
    std::vector<TestRow> rows;
    for (const Case& c : cases) {
        TestRow r = row();
        r.kind = c.kind;
        rows.push_back(r);
    }
    show(rows);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].kind);
        EXPECT_EQ(text(i, KindCol), QString::fromUtf8(cases[i].text));
        EXPECT_EQ(colour(i, KindCol), cases[i].colour);
        // the raw value is the text itself
        EXPECT_EQ(model->data(model->index(i, KindCol), Qt::InitialSortOrderRole).toString(),
                  QString::fromUtf8(cases[i].text));
    }
}

TEST_F(EtfTableModelTest, CharacterAndNumberLookups)
{
    struct Case { char status; const char* statusText; char deal; const char* dealText; qint32 exchange;
                  const char* exchangeText; qint32 logKind; const char* logKindText; };
    // The four lookups are independent, so one row exercises them together and the combinations
    // need not make sense. In the last row the deal status is a zero byte, which has no text,
    // unlike the character '0' in the first.
    const Case cases[] = {
        {'e', "已确认", '0', "普通成交", 1, "SZ", 0, "登录"},
        {'c', "", '1', "撤单成交", 2, "SH", 7, "下单应答"},
        {'d', "", '2', "废单成交", 14, "深港通", 2, "发送委托"},
        {'b', "场内拒绝", '3', "", 7, "", 5, ""},
        {'0', "未报", 0, "", 0, "", 4, ""},
    };
    std::vector<TestRow> rows;
    for (const Case& c : cases) {
        TestRow r = row();
        r.status = c.status;
        r.dealStatus = c.deal;
        r.exchange = c.exchange;
        r.logKind = c.logKind;
        rows.push_back(r);
    }
    show(rows);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(i, StatusCol), QString::fromUtf8(cases[i].statusText));
        EXPECT_EQ(text(i, DealCol), QString::fromUtf8(cases[i].dealText));
        EXPECT_EQ(text(i, ExchangeCol), QString::fromUtf8(cases[i].exchangeText));
        EXPECT_EQ(text(i, LogKindCol), QString::fromUtf8(cases[i].logKindText));
        EXPECT_EQ(colour(i, StatusCol), kBase);
    }
}

TEST_F(EtfTableModelTest, PricesTimesAndSignedColours)
{
    struct Case { qint64 price; const char* price3; const char* price4; qint32 time; const char* timeText;
                  double value; QColor colour; };
    // A price is stored times 10,000: 123456 is 12.3456, rounded to 12.346 with three decimals.
    // The time 93015123 splits from the right into 123 ms, 15 s, 30 min and hour 9, which gets no
    // leading zero. Signed values of 0.0004 either way keep the base colour and 0.0006 does not,
    // so tiny amounts count as zero.
    const Case cases[] = {
        {123456, "12.346", "12.3456", 93015123, "9:30:15.123", 0.0004, kBase},
        {-50000, "-5.000", "-5.0000", 0, "0:00:00.000", 0.0006, kRed},
        {0, "0.000", "0.0000", 145959999, "14:59:59.999", -0.0006, kGreen},
        {10000, "1.000", "1.0000", 1000, "0:00:01.000", -0.0004, kBase},
    };
    std::vector<TestRow> rows;
    for (const Case& c : cases) {
        TestRow r = row();
        r.price = c.price;
        r.milliTime = c.time;
        r.signedValue = c.value;
        rows.push_back(r);
    }
    show(rows);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(i, Price3Col), QString::fromUtf8(cases[i].price3));
        EXPECT_EQ(text(i, Price4Col), QString::fromUtf8(cases[i].price4));
        EXPECT_EQ(text(i, TimeCol), QString::fromUtf8(cases[i].timeText));
        EXPECT_EQ(colour(i, SignedCol), cases[i].colour);
        // numbers keep numeric raw values, so they sort as numbers
        EXPECT_EQ(model->data(model->index(i, Price3Col), Qt::InitialSortOrderRole).toLongLong(), cases[i].price);
        EXPECT_EQ(colour(i, Price3Col), kBase);
    }
}

TEST_F(EtfTableModelTest, LogTextsDecodeAsUtf8)
{
    TestRow full = row();
    std::memset(full.text, 'a', sizeof full.text);   // no zero byte at all
    TestRow invalid = row();
    // The literal is split because a hex escape takes in as many hex digits as follow, and the "e"
    // of "end" is one. Each of the two invalid bytes becomes its own replacement character.
    std::strcpy(invalid.text, "ok\xff\xfe" "end");
    TestRow chinese = row();
    std::strcpy(chinese.text, "发送委托成功");
    show({full, invalid, chinese});
    EXPECT_EQ(text(0, TextCol), QString(256, QChar('a')));
    EXPECT_EQ(text(1, TextCol), QStringLiteral("ok\uFFFD\uFFFDend"));
    EXPECT_EQ(text(2, TextCol), QString::fromUtf8("发送委托成功"));
}

TEST_F(EtfTableModelTest, BusinessKindColumnSortsByText)
{
    // by number: 1 "买入", 2 "卖出", 3 "ETF申购"; by text "ETF申购" comes first, then the two Chinese
    // texts in code-point order ("买" U+4E70 before "卖" U+5356)
    std::vector<TestRow> rows;
    // The rows go in as 2, 3, 1, so neither the insertion order nor the numeric order 1, 2, 3 can
    // pass for the expected 3, 1, 2.
    for (qint32 kind : {2, 3, 1}) {
        TestRow r = row();
        r.kind = kind;
        rows.push_back(r);
    }
    show(rows);
    view.tableSortByColumn(KindCol, 2);
    QStringList shown;
    for (int r = 0; r < view.model()->rowCount(); ++r)
        shown << view.model()->index(r, KindCol).data().toString();
    EXPECT_EQ(shown, QStringList({"ETF申购", "买入", "卖出"}));
}

} // namespace
