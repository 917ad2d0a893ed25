/*
 * Drives the ETF picker with key, focus and property events and checks what follows in its text,
 * its view's row, its model's group and its signals. The fixture puts the picker on a manual
 * clock, so a pause is clock.advance followed by ClockTimer::fireDue, with no real waiting. Most
 * tests begin with loadLists, which gives three Shenzhen rows (group 0) and two Shanghai rows
 * (group 1), leaves row 0 of Shenzhen current and empties the fixture's spies. Spies created
 * inside a test are not touched by clearSpies, so their counts run on to its end.
 */
#include "BasketTestRows.h"
#include "FundbasketTestSupport.h"

#include "fundbasket/common/clocktimer.h"
#include "fundbasket/widgets/etfcombobox.h"
#include "fundbasket/widgets/etfcombomodel.h"
#include "fundbasket/widgets/etfcomboview.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLayout>
#include <QMessageBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QList<ETFMonitor> shenzhen()
{
    return {baskettest::etfRow("159901", "深100ETF", 0), baskettest::etfRow("159915", "创业板ETF", 0),
            baskettest::etfRow("159919", "沪深300ETF", 0)};
}

QList<ETFMonitor> shanghai()
{
    return {baskettest::etfRow("510050", "上证50ETF", 1), baskettest::etfRow("510300", "300ETF", 1)};
}

// The comparison with a signal's argument covers the padding too, so the expected value needs all
// 24 bytes: "159901" becomes six digits and 18 NULs. The code must not be longer than 24
// characters.
QByteArray codeField(const char* code)
{
    QByteArray field(code);
    field.append(QByteArray(24 - field.size(), '\0'));
    return field;
}

// A picker on the replaced clock, with spies on its three signals.
class EtfPickerTest : public ::testing::Test
{
protected:
    EtfPickerTest()
        : installed(&clock)
        , index(&picker, &EtfComboBox::currentIndexChanged)
        , code(&picker, &EtfComboBox::currentCodeChanged)
        , texts(&picker, &EtfComboBox::currentTextChanged)
    {
    }

    QLineEdit* edit() const { return picker.lineEdit(); }
    void clearSpies()
    {
        index.clear();
        code.clear();
        texts.clear();
    }
    // The user types, then pauses past the 300 ms of the picker.
    void typeAndPause(const QString& keys)
    {
        QTest::keyClicks(edit(), keys);
        clock.advance(300);
        ClockTimer::fireDue();
    }
    // Filling the empty model chooses row 0 and emits all three signals; clearing them afterwards
    // lets a test count from zero.
    void loadLists()
    {
        picker.comboModel()->setEtfList(shenzhen(), shanghai());
        clearSpies();
    }
    // sendEvent delivers before it returns, so the picker has handled the loss of focus by then,
    // and no window needs to be shown or active.
    void leaveEdit()
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit(), &out);
    }

    // The order of these members matters. The clock is installed before the picker is built, and
    // the picker exists before the spies connect to it. Destruction runs backwards, so the picker
    // goes while its clock is still installed.
    win32::ManualClock clock;
    win32::ScopedClock installed;
    EtfComboBox picker;
    QSignalSpy index;
    QSignalSpy code;
    QSignalSpy texts;
};

TEST_F(EtfPickerTest, TheFirstListsChooseTheFirstShenzhenEtf)
{
    EXPECT_EQ(picker.comboView()->currentRow(), -1);
    picker.comboModel()->setEtfList(shenzhen(), shanghai());
    EXPECT_EQ(picker.text(), "159901  深100ETF");
    EXPECT_EQ(picker.comboModel()->group(), 0);
    // Going from row -1 to row 0 counts as one change, so each signal is expected once;
    // at(0).at(0) is the first argument of the first emission.
    ASSERT_EQ(index.count(), 1);
    EXPECT_EQ(index.at(0).at(0).toInt(), 0);
    ASSERT_EQ(code.count(), 1);
    EXPECT_EQ(code.at(0).at(0).toByteArray(), codeField("159901"));
    EXPECT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.at(0).at(0).toString(), picker.text());

    // the same sizes again: the rows refresh, the current row stays and nothing is announced
    QList<ETFMonitor> renamed = shenzhen();
    // The name field holds GBK bytes, so the new name is converted on the way in. The row count
    // stays three, which is what separates this case from a list of another size.
    win32::copyGbk(renamed[0].name, sizeof renamed[0].name, QStringLiteral("深证100ETF"));
    clearSpies();
    picker.comboModel()->setEtfList(renamed, shanghai());
    EXPECT_EQ(picker.comboView()->currentRow(), 0);
    EXPECT_EQ(index.count() + code.count() + texts.count(), 0);
    // The edit keeps the old name: refreshed rows do not rewrite a text that is already shown.
    EXPECT_EQ(picker.text(), "159901  深100ETF");
}

TEST_F(EtfPickerTest, ListsOfAnotherSizeLoseTheRowButNotTheText)
{
    loadLists();
    // Just the release is sent, and that alone moves the row from 0 to 1.
    QTest::keyRelease(edit(), Qt::Key_Down);
    ASSERT_EQ(picker.comboView()->currentRow(), 1);
    clearSpies();

    QList<ETFMonitor> more = shenzhen();
    // Three rows become four, which drops the current row even though 159915 is still at position
    // 1.
    more.append(baskettest::etfRow("159920", "恒生ETF", 0));
    picker.comboModel()->setEtfList(more, shanghai());
    EXPECT_EQ(picker.text(), "159915  创业板ETF");
    EXPECT_EQ(picker.comboView()->currentRow(), -1);
    EXPECT_EQ(index.count() + code.count(), 0);

    // the next step starts again at the first ETF of the exchange
    QTest::keyRelease(edit(), Qt::Key_Up);
    EXPECT_EQ(picker.comboView()->currentRow(), 0);
    EXPECT_EQ(picker.text(), "159901  深100ETF");
    // Leaving row -1 for row 0 is a change again, so the code is announced although this list had
    // been loaded before.
    ASSERT_EQ(code.count(), 1);
    EXPECT_EQ(code.at(0).at(0).toByteArray(), codeField("159901"));
}

TEST_F(EtfPickerTest, UpAndDownStepThroughTheListAndStopAtItsEnds)
{
    loadLists();
    QTest::keyRelease(edit(), Qt::Key_Up);
    EXPECT_EQ(picker.comboView()->currentRow(), 0);
    EXPECT_EQ(index.count() + code.count(), 0) << "Up on the first row keeps it";
    EXPECT_EQ(picker.text(), "159901  深100ETF");

    QTest::keyRelease(edit(), Qt::Key_Down);
    QTest::keyRelease(edit(), Qt::Key_Down);
    EXPECT_EQ(picker.text(), "159919  沪深300ETF");
    ASSERT_EQ(index.count(), 2);
    // The two steps go 0 to 1 to 2, so the second emission carries row 2.
    EXPECT_EQ(index.at(1).at(0).toInt(), 2);
    EXPECT_EQ(code.at(1).at(0).toByteArray(), codeField("159919"));
    clearSpies();
    QTest::keyRelease(edit(), Qt::Key_Down);
    EXPECT_EQ(picker.comboView()->currentRow(), 2);
    EXPECT_EQ(index.count() + code.count(), 0) << "Down on the last row keeps it";
    EXPECT_EQ(picker.text(), "159919  沪深300ETF");

    // a step stops a pending resolution of typed digits
    edit()->selectAll();
    // The digits replace the selected text but leave the current row at 2, which is why the
    // following Up lands on row 1, 159915.
    QTest::keyClicks(edit(), "5100");
    QTest::keyRelease(edit(), Qt::Key_Up);
    EXPECT_EQ(picker.text(), "159915  创业板ETF");
    // This is well past the 300 ms pause, so a timer that the step had left running would come due
    // here and could change the text.
    clock.advance(1000);
    ClockTimer::fireDue();
    EXPECT_EQ(picker.text(), "159915  创业板ETF");
}

TEST_F(EtfPickerTest, TypingAShanghaiCodeSwitchesTheExchangeAfterThePause)
{
    loadLists();
    // Created after the load, so it counts just the switches made by this test.
    QSignalSpy groups(picker.comboModel(), &EtfComboModel::currentGroupChanged);
    edit()->selectAll();   // as focus-in leaves it: typing replaces the text
    QTest::keyClicks(edit(), "510300");
    // 299 ms and then 1 ms more test both sides of the 300 ms limit; the first fireDue must leave
    // the typed digits alone.
    clock.advance(299);
    ClockTimer::fireDue();
    EXPECT_EQ(picker.text(), "510300") << "still typing";
    EXPECT_EQ(code.count(), 0);
    clock.advance(1);
    ClockTimer::fireDue();
    EXPECT_EQ(groups.count(), 1);
    EXPECT_EQ(picker.comboModel()->group(), 1);
    EXPECT_EQ(picker.comboView()->currentRow(), 1);
    EXPECT_EQ(picker.text(), "510300  300ETF");
    ASSERT_EQ(code.count(), 1);
    EXPECT_EQ(code.at(0).at(0).toByteArray(), codeField("510300"));
    // Rows are numbered within the exchange: 510300 is the second Shanghai ETF, so its index is 1.
    EXPECT_EQ(index.at(0).at(0).toInt(), 1);

    // and back to Shenzhen on leaving the box right after typing
    edit()->selectAll();
    QTest::keyClicks(edit(), "159915");
    // The clock has not moved since the last key, so it is the loss of focus that resolves the
    // code, without the pause.
    leaveEdit();
    EXPECT_EQ(groups.count(), 2);
    EXPECT_EQ(picker.comboModel()->group(), 0);
    EXPECT_EQ(picker.text(), "159915  创业板ETF");
    EXPECT_EQ(code.at(1).at(0).toByteArray(), codeField("159915"));
}

TEST_F(EtfPickerTest, FiveDigitsAndLeavingDoNothing)
{
    loadLists();
    // Kept alive so that an unexpected box would be answered instead of blocking the test, and its
    // text would show up in the check at the end.
    fundbaskettest::BoxAnswerer boxes;
    edit()->selectAll();
    QTest::keyClicks(edit(), "51030");
    leaveEdit();
    clock.advance(300);
    ClockTimer::fireDue();
    testkit::processEvents();
    EXPECT_EQ(picker.text(), "51030");
    // The text and the current row differ here: an incomplete code leaves the earlier choice in
    // force.
    EXPECT_EQ(picker.comboView()->currentRow(), 0);
    EXPECT_EQ(index.count() + code.count(), 0);
    EXPECT_TRUE(boxes.texts().isEmpty());

    // the edit takes digits only, six at most
    edit()->clear();
    QTest::keyClicks(edit(), "51a0-30099");
    // The letter and the dash are dropped, leaving 51030099, and the limit of six cuts that to
    // 510300.
    EXPECT_EQ(picker.text(), "510300");
}

TEST_F(EtfPickerTest, AnUnknownCodeRevertsTheEditAndShowsOneBox)
{
    loadLists();
    fundbaskettest::BoxAnswerer boxes;
    const QString before = picker.text();
    bool openDuringBox = false;
    QString textDuringBox;
    // This runs inside the box's own event loop, while the fireDue that opened the box has not yet
    // returned. What it sees is stored and compared after the box has closed.
    boxes.duringBox = [&]() {
        openDuringBox = EtfComboBox::isUnknownCodeBoxOpen();
        textDuringBox = picker.text();
        // a second failure while the box is open only reverts
        edit()->selectAll();
        QTest::keyClicks(edit(), "888888");
        clock.advance(300);
        ClockTimer::fireDue();
    };
    edit()->selectAll();
    QTest::keyClicks(edit(), "999999");
    clock.advance(300);
    ClockTimer::fireDue();

    // A single entry shows that the nested 888888 opened no second box.
    EXPECT_EQ(boxes.texts(), QStringList({"无此品种，请重新输入!"}));
    EXPECT_TRUE(openDuringBox);
    // The edit has its former text back while the box is still open, so the revert comes before
    // the prompt.
    EXPECT_EQ(textDuringBox, before);
    EXPECT_EQ(picker.text(), before);
    EXPECT_FALSE(EtfComboBox::isUnknownCodeBoxOpen());
    EXPECT_EQ(picker.comboView()->currentRow(), 0);
    EXPECT_EQ(index.count() + code.count(), 0);
}

TEST_F(EtfPickerTest, TheUnknownCodeBoxIsTheModulesPrompt)
{
    loadLists();
    QString title;
    QStringList buttons;
    QSize buttonSize;
    fundbaskettest::BoxAnswerer boxes;
    boxes.duringBox = [&]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves just this lambda, so the box is still answered and the test goes
        // on to its later checks.
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        EXPECT_EQ(box->parentWidget(), &picker);
        for (QAbstractButton* button : box->buttons()) {
            buttons << button->text();
            buttonSize = button->size();
        }
    };
    edit()->selectAll();
    QTest::keyClicks(edit(), "000000");
    clock.advance(300);
    ClockTimer::fireDue();
    EXPECT_EQ(title, "提示");
    EXPECT_EQ(buttons, QStringList({"确认"}));
    EXPECT_EQ(buttonSize, QSize(90, 23));
}

TEST_F(EtfPickerTest, SetCurrentCodeFromOutside)
{
    loadLists();
    QSignalSpy groups(picker.comboModel(), &EtfComboModel::currentGroupChanged);
    picker.setCurrentCode(codeField("159901"));
    EXPECT_EQ(index.count() + code.count(), 0) << "already current";
    EXPECT_EQ(picker.text(), "159901  深100ETF");
    // QLineEdit::setText leaves the cursor at the end, so position 0 shows that the picker moves
    // it, even for a code that is already current.
    EXPECT_EQ(edit()->cursorPosition(), 0);

    picker.setCurrentCode(codeField("510050"));
    EXPECT_EQ(groups.count(), 1);
    EXPECT_EQ(picker.text(), "510050  上证50ETF");
    ASSERT_EQ(code.count(), 1);
    EXPECT_EQ(code.at(0).at(0).toByteArray(), codeField("510050"));

    // a code of neither list: shown as it is, nothing else changes
    clearSpies();
    picker.setCurrentCode(codeField("512880"));
    EXPECT_EQ(picker.text(), "512880");
    // Group 1 and row 0 are left over from 510050, so an unknown code changes the text without
    // losing the earlier choice.
    EXPECT_EQ(picker.comboModel()->group(), 1);
    EXPECT_EQ(picker.comboView()->currentRow(), 0);
    EXPECT_EQ(index.count() + code.count(), 0);
    EXPECT_EQ(groups.count(), 1);
    // a bare code without padding works the same
    picker.setCurrentCode(QByteArray("510300"));
    EXPECT_EQ(picker.text(), "510300  300ETF");
    EXPECT_EQ(edit()->cursorPosition(), 0);
}

TEST_F(EtfPickerTest, TheModelFindsCodesInBothListsAndGivesWholeCodeFields)
{
    EtfComboModel model;
    model.setEtfList(shenzhen(), shanghai());
    QSignalSpy groups(&model, &EtfComboModel::currentGroupChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    struct Case
    {
        QString text;
        int row;
        int group;
    };
    // The cases share one model and their order counts, since findCode switches the group when it
    // finds the code in the other list. The group goes 0, 1, 1, 0 and the four failures leave it
    // at 0, which makes two switches. "15990" and "1599011" show that neither a prefix nor a
    // longer text matches 159901.
    const QList<Case> cases = {
        {"159919", 2, 0}, {"510050", 0, 1}, {"510300", 1, 1}, {"159901", 0, 0},
        {"15990", -1, 0}, {"1599011", -1, 0}, {"", -1, 0}, {"999999", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(model.findCode(c.text), c.row);
        EXPECT_EQ(model.group(), c.group);
    }
    // only the switches reset the model
    EXPECT_EQ(groups.count(), 2);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(1).data().toString(), "159915  创业板ETF");
    EXPECT_EQ(model.codeAt(1), codeField("159915"));
    // With three rows the valid ones are 0 to 2, so -1 and 3 test both edges.
    EXPECT_TRUE(model.codeAt(-1).isEmpty());
    EXPECT_TRUE(model.codeAt(3).isEmpty());
    EXPECT_FALSE(model.index(5).data().isValid());
    // Group 0 is already current and group 7 does not exist; neither may emit, so the count stays
    // at two.
    model.setGroup(0);
    model.setGroup(7);
    EXPECT_EQ(groups.count(), 2);
}

TEST_F(EtfPickerTest, FocusSelectsTheWholeTextAfterTheClick)
{
    loadLists();
    edit()->setCursorPosition(3);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(edit(), &in);
    // Selection waits for the clock, because a mouse press that follows focus-in moves the cursor
    // and would drop a selection made at once. Nothing is selected at 0 ms, the whole text at 10
    // ms.
    EXPECT_FALSE(edit()->hasSelectedText());
    clock.advance(10);
    ClockTimer::fireDue();
    EXPECT_EQ(edit()->selectedText(), picker.text());
}

TEST_F(EtfPickerTest, TheBorderPropertySetsMarginAndSpacing)
{
    EXPECT_EQ(picker.property("border").toInt(), 1);
    // Set by name through Qt's property system and read back through the getter, so both must
    // reach the same value.
    picker.setProperty("border", 4);
    EXPECT_EQ(picker.border(), 4);
    EXPECT_EQ(picker.layout()->spacing(), 4);
    EXPECT_EQ(edit()->objectName(), "edit");
    EXPECT_EQ(picker.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(picker.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_FALSE(picker.comboView()->isVisible());
}

} // namespace
