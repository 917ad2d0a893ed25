/*
 * Checks the conversions between QString, UTF-8 and GBK, and the copying of text into fixed-size
 * char fields. The expected GBK is spelled out as bytes, so the results are compared with known
 * data and not merely with the inverse conversion. The field tests concentrate on the edges: an
 * embedded NUL, no NUL at all, a character that only half fits, and a field of no size.
 */
#include "platform/win32/CodePage.h"
#include <gtest/gtest.h>
#include <QTextCodec>
#include <clocale>
#include <cstring>

namespace {

const char* const spotQuotes = "现货行情";
const QByteArray spotQuotesGbk("\xCF\xD6\xBB\xF5\xD0\xD0\xC7\xE9");

// Runs a test under a UTF-8 locale, the one the terminal meets on Linux, where
// toLocal8Bit would give UTF-8 and not the code page.
class Utf8Locale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The codec is global to the process, so it is kept here and put back in TearDown for the
        // tests that follow.
        m_saved = QTextCodec::codecForLocale();
        std::setlocale(LC_ALL, "C.UTF-8");
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    }
    void TearDown() override { QTextCodec::setCodecForLocale(m_saved); }

private:
    QTextCodec* m_saved = nullptr;
};

} // namespace

TEST_F(Utf8Locale, ChineseTextSurvivesTheGbkRoundTrip)
{
    const QString text = QString::fromUtf8(spotQuotes);
    EXPECT_EQ(win32::toGbk(text), spotQuotesGbk);
    // Shows that the locale codec really gives something else here, so the GBK result above cannot
    // have come from it.
    EXPECT_NE(text.toLocal8Bit(), spotQuotesGbk);
    EXPECT_EQ(win32::fromGbk(spotQuotesGbk), text);
    EXPECT_EQ(win32::fromGbk(spotQuotesGbk.constData()), text);
    EXPECT_EQ(win32::utf8ToGbk(spotQuotes), spotQuotesGbk.toStdString());
    EXPECT_EQ(win32::gbkToUtf8(spotQuotesGbk.toStdString()), spotQuotes);
}

TEST(CodePage, FromGbkStopsAtTheFieldEndOrTheFirstNul)
{
    const char field[10] = "\xCF\xD6\xBB\xF5\0\xD0\xD0";
    EXPECT_EQ(win32::fromGbk(field, 2), QString::fromUtf8("现"));
    EXPECT_EQ(win32::fromGbk(field, 10), QString::fromUtf8("现货"));
    EXPECT_EQ(win32::fromGbk(field), QString::fromUtf8("现货"));
    EXPECT_EQ(win32::fromGbk(static_cast<const char*>(nullptr)), QString());
    // No NUL fits in this array, so the length alone has to stop the reading.
    const char unterminated[4] = {'\xCF', '\xD6', 'A', 'B'};
    EXPECT_EQ(win32::fromGbk(unterminated, 4), QString::fromUtf8("现AB"));
}

// fieldSize includes the terminating NUL: a field of 8 has room for 7 bytes of text, which is
// three two-byte characters, and its last two bytes become 0.
struct CopyCase
{
    const char* text;
    int fieldSize;
    QByteArray expected;
};

const CopyCase copyCases[] = {
    {"现货行情", 9, "\xCF\xD6\xBB\xF5\xD0\xD0\xC7\xE9"},
    {"现货行情", 8, "\xCF\xD6\xBB\xF5\xD0\xD0"},   // the fourth character would lose its trail byte
    {"现货行情", 2, ""},
    {"A现B", 3, "A"},
    {"A现B", 4, "A\xCF\xD6"},
    {"AB", 1, ""},
    {"600000", 7, "600000"},
};

TEST(CodePage, CopyGbkNeverSplitsACharacterAndAlwaysTerminates)
{
    for (const CopyCase& c : copyCases) {
        SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.fieldSize));
        char field[16];
        // The filler shows both bytes that copyGbk failed to clear and bytes it wrote past
        // fieldSize.
        std::memset(field, 'x', sizeof(field));
        win32::copyGbk(field, c.fieldSize, QString::fromUtf8(c.text));
        EXPECT_EQ(QByteArray(field), c.expected);
        for (int i = c.expected.size(); i < c.fieldSize; ++i)
            EXPECT_EQ(field[i], '\0') << "byte " << i;
        EXPECT_EQ(field[c.fieldSize], 'x');   // nothing beyond the field
    }
}

TEST(CodePage, CopyGbkIntoNoFieldDoesNothing)
{
    char field = 'x';
    win32::copyGbk(&field, 0, QString::fromUtf8("现货"));
    EXPECT_EQ(field, 'x');
    win32::copyGbk(nullptr, 8, QString::fromUtf8("现货"));
}
