/*
 * Tests the confirmation dialog through its widgets, found by object name or button text. The
 * first tests compare the layout and the exact markup of the label, another renders that markup to
 * see what a reader would see. The last one runs the dialog modally and answers it in five ways,
 * with execAnd queueing the answer so that it arrives inside the dialog's own event loop.
 */
#include "DialogTestSupport.h"
#include "fundbasket/dialogs/entrustdialog.h"
#include <QColor>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using dialogtest::buttonWithText;
using dialogtest::execAnd;

namespace {

// A missing label reads as an empty string, so the helper itself does not crash.
QString labelText(EntrustDialog& dialog)
{
    auto* label = dialog.findChild<QLabel*>("label");
    return label ? label->text() : QString();
}

// The label's text as a reader sees it.
QString shownText(EntrustDialog& dialog)
{
    // Parsing the markup in a separate document resolves tags and entities, which a comparison of
    // the raw label text would leave in place.
    QTextDocument document;
    document.setHtml(labelText(dialog));
    return document.toPlainText();
}

} // namespace

TEST(EntrustDialog, FormAndButtons)
{
    EntrustDialog dialog;
    EXPECT_EQ(dialog.size(), QSize(300, 210));
    EXPECT_EQ(dialogtest::resultButtonTexts(&dialog), (QStringList{QStringLiteral("下单"), QStringLiteral("取消")}));
    // The return key case further down depends on this default button.
    EXPECT_TRUE(buttonWithText(&dialog, QStringLiteral("下单"))->isDefault());
    auto* label = dialog.findChild<QLabel*>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
    // The label has to sit in the inner content dialog, not directly in EntrustDialog; the cast
    // gives null if its parent is another kind of widget.
    auto* form = qobject_cast<QDialog*>(label->parentWidget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("EntrustDialog"));
    auto* layout = form->findChild<QVBoxLayout*>("verticalLayout");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(50, 12, 6, 6));
    EXPECT_EQ(layout->spacing(), 6);
}

TEST(EntrustDialog, ContentIsTheTitleParagraphThenTheNonEmptyLines)
{
    EntrustDialog dialog;
    // The empty middle entry must leave no trace: a and b each end with one break and nothing
    // stands between them.
    dialog.setContent(QStringLiteral("篮子买入"), QColor(255, 0, 0), {"a", "", "b"});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("篮子买入"));
    EXPECT_EQ(dialog.findChild<QLabel*>("labelTitle")->text(), QStringLiteral("篮子买入"));
    EXPECT_EQ(labelText(dialog), QStringLiteral("<p style='color:#ff0000;font-size:16px;font-weight:bold;'>篮子买入</p>"
                                                 "<p style='color:black;line-height:120%'>a<br>b<br></p>"));

    // a second call replaces the content
    dialog.setContent(QStringLiteral("ETF赎回"), QColor(20, 68, 106), {});
    // The colour is written in hex: 20, 68, 106 become 14, 44, 6a. With no lines the second
    // paragraph stays, but empty.
    EXPECT_EQ(labelText(dialog), QStringLiteral("<p style='color:#14446a;font-size:16px;font-weight:bold;'>ETF赎回</p>"
                                                 "<p style='color:black;line-height:120%'></p>"));
}

// Names of the market data go into the rich text as they are: they must show literally.
TEST(EntrustDialog, TitleAndLinesShowAsPlainText)
{
    EntrustDialog dialog;
    dialog.setContent(QStringLiteral("<i>ETF</i>"), Qt::red,
                      {QStringLiteral("买入ETF品种：<b>A&B</b>"), QStringLiteral("<img src='x'>")});
    // Paragraph ends and breaks both come out as line feeds; the break after the last line would
    // add an empty part, which the split drops.
    EXPECT_EQ(shownText(dialog).split('\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("<i>ETF</i>"), QStringLiteral("买入ETF品种：<b>A&B</b>"), QStringLiteral("<img src='x'>")}));
    // The raw markup must hold the tag in escaped form, as &lt;b&gt;.
    EXPECT_FALSE(labelText(dialog).contains(QStringLiteral("<b>")));
}

TEST(EntrustDialog, OnlyPlaceOrderConfirms)
{
    struct Case
    {
        const char* what;
        std::function<void(EntrustDialog&)> answer;
        bool confirmed;
    };
    // Two answers confirm, by click and by the return key; the other three must give some result
    // other than 1, whichever it is.
    const Case cases[] = {
        {"下单", [](EntrustDialog& d) { buttonWithText(&d, QStringLiteral("下单"))->click(); }, true},
        {"取消", [](EntrustDialog& d) { buttonWithText(&d, QStringLiteral("取消"))->click(); }, false},
        {"close button", [](EntrustDialog& d) { d.findChild<QPushButton*>("btnClose")->click(); }, false},
        {"escape", [](EntrustDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"return on the default button", [](EntrustDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh dialog, so no result or visibility carries over from the case
        // before.
        EntrustDialog dialog;
        dialog.setContent(QStringLiteral("篮子买入"), QColor(161, 23, 21), {"买入品种数：37"});
        const int result = execAnd(dialog, [&] { c.answer(dialog); });
        // The actual result is printed on failure, since the comparison alone would show just true
        // or false.
        EXPECT_EQ(result == EntrustDialog::PlaceOrderButton, c.confirmed) << result;
        EXPECT_FALSE(dialog.isVisible());
    }
}
