/*
 * Tests the self-trade warning by reading back the text browser's document instead of its HTML.
 * The paragraphs helper turns the document into a list with one entry per block, which the tests
 * on skipping, appending and plain text compare with what they passed to setOrders. The last test
 * runs the dialog modally and closes it in three ways.
 */
#include "DialogTestSupport.h"
#include "fundbasket/dialogs/selfbusinessdialog.h"
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using dialogtest::buttonWithText;
using dialogtest::execAnd;

namespace {

// Null if the browser is missing; the form test asserts that it exists, while paragraphs uses the
// result directly.
QTextBrowser* browserOf(SelfBusinessDialog& dialog)
{
    return dialog.findChild<QTextBrowser*>("textBrowser");
}

// A document without text still has one block, so an untouched dialog gives a list holding one
// empty string, not an empty list.
QStringList paragraphs(SelfBusinessDialog& dialog)
{
    QStringList out;
    for (QTextBlock block = browserOf(dialog)->document()->begin(); block.isValid(); block = block.next())
        out << block.text();
    return out;
}

} // namespace

TEST(SelfBusinessDialog, FormTitleNoticeAndButton)
{
    SelfBusinessDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("自成交风险提示"));
    EXPECT_EQ(dialog.findChild<QLabel*>("labelTitle")->text(), QStringLiteral("自成交风险提示"));
    EXPECT_EQ(dialog.size(), QSize(230, 320));
    EXPECT_EQ(dialogtest::resultButtonTexts(&dialog), QStringList{QStringLiteral("确定")});
    auto* notice = dialog.findChild<QLabel*>("label");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("存在自成交风险无法继续交易"));
    QTextBrowser* browser = browserOf(dialog);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->document()->isEmpty()) << "an empty list shows the notice over an empty list";
    auto* form = qobject_cast<QDialog*>(browser->parentWidget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("SelfBusinessDialog"));
    EXPECT_TRUE(form->styleSheet().contains(QStringLiteral("#label{\nfont-weight:bold;\ncolor:red;")));
    auto* layout = form->findChild<QVBoxLayout*>("verticalLayout");
    ASSERT_NE(layout, nullptr);
    // Index 0 is the top of the vertical layout, so the orders stand above the notice.
    EXPECT_EQ(layout->indexOf(browser), 0);
    EXPECT_EQ(layout->indexOf(notice), 1);
}

TEST(SelfBusinessDialog, EmptyLinesAreSkipped)
{
    struct Case
    {
        QStringList lines;
        QStringList shown;
    };
    // The cases put the empty line in the middle, twice in front and at the end. With nothing but
    // empty lines the document stays untouched, and its single block reads as one empty string.
    const Case cases[] = {
        {{"600000 浦发银行", "", "000001 平安银行"}, {"600000 浦发银行", "000001 平安银行"}},
        {{"", "", "510300 300ETF"}, {"510300 300ETF"}},
        {{"159919 沪深300ETF", ""}, {"159919 沪深300ETF"}},
        {{"", ""}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        SelfBusinessDialog dialog;
        dialog.setOrders(c.lines);
        EXPECT_EQ(paragraphs(dialog), c.shown);
    }
}

TEST(SelfBusinessDialog, LinesAppendToWhatIsShown)
{
    SelfBusinessDialog dialog;
    dialog.setOrders({"600000 浦发银行"});
    // The leading empty line of the second call must not open a gap between the two orders.
    dialog.setOrders({"", "000001 平安银行"});
    EXPECT_EQ(paragraphs(dialog), (QStringList{"600000 浦发银行", "000001 平安银行"}));
}

// A name of the market data that looks like markup shows as it is, not as formatting.
TEST(SelfBusinessDialog, LinesShowAsPlainText)
{
    SelfBusinessDialog dialog;
    // The second line is already escaped text: it must keep its entities and not turn into <i>.
    dialog.setOrders({"600000 <b>浦发</b>", "&lt;i&gt;", "<p>x</p>"});
    EXPECT_EQ(paragraphs(dialog), (QStringList{"600000 <b>浦发</b>", "&lt;i&gt;", "<p>x</p>"}));
    const QTextBlock first = browserOf(dialog)->document()->begin();
    // A fragment is a run of text in one character format, so this walks through the first order
    // and finds bold type anywhere in it.
    for (QTextBlock::iterator it = first.begin(); !it.atEnd(); ++it)
        EXPECT_NE(it.fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST(SelfBusinessDialog, ConfirmAndTheCloseButtonBothEndIt)
{
    struct Case
    {
        const char* what;
        std::function<void(SelfBusinessDialog&)> close;
    };
    // No result is compared here, as the three ways need not return the same number.
    const Case cases[] = {
        {"确定", [](SelfBusinessDialog& d) { buttonWithText(&d, QStringLiteral("确定"))->click(); }},
        {"close button", [](SelfBusinessDialog& d) { d.findChild<QPushButton*>("btnClose")->click(); }},
        {"escape", [](SelfBusinessDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelfBusinessDialog dialog;
        dialog.setOrders({"600000 浦发银行"});
        bool ended = false;
        execAnd(dialog, [&] { c.close(dialog); });
        // A finished dialog is hidden, so visibility tells that the action closed it.
        ended = !dialog.isVisible();
        EXPECT_TRUE(ended);
    }
}
