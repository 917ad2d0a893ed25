/*
 * Checks the frameless tool dialog, the message box with its sizes, colours and buttons, and the
 * functions that ask a question in such a box and hide or show the open ones. A question blocks in
 * a nested event loop, so a test queues its checks with whenBoxIsUp before it asks; they run
 * inside that loop and press a button to end it. Tests that need no answer fill a box with
 * ShowMessage and read the result at once. Child widgets are found by object name and colours by
 * the text of the style sheets, so both are part of what is tested here.
 */
#include "deskwidgets/BasicDialog.h"
#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "platform/testkit/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

// The modal widget on top, so with nested questions this is the inner box. Null when nothing is
// modal or the modal widget is of another class.
TZQBiz_MessageBoxDlg* activeBox()
{
    return qobject_cast<TZQBiz_MessageBoxDlg*>(QApplication::activeModalWidget());
}

// Runs inspect on the box once it is up.
void whenBoxIsUp(std::function<void(TZQBiz_MessageBoxDlg&)> inspect)
{
    // A zero timer fires only when an event loop next runs, which is the loop of the question
    // asked after this call. The function is copied into the timer's lambda, but whatever it
    // captures by reference must live until that loop has ended.
    QTimer::singleShot(0, [inspect]() {
        TZQBiz_MessageBoxDlg* box = activeBox();
        ASSERT_NE(box, nullptr);
        inspect(*box);
    });
}

// Clicks the button with this object name; the name must exist in the box, since the result of
// findChild is used unchecked.
void press(TZQBiz_MessageBoxDlg& box, const char* button)
{
    box.findChild<QPushButton*>(button)->click();
}

// Asks the exit question with fixed text, size, paddings and line colour, and blocks until it is
// answered. The QRect carries label paddings, not a position: (25, 0, 25, 0) ends up as
// "padding:0px 25px 0px 25px".
bool askExit(QWidget* parent, const QString& title = QStringLiteral("确定退出"))
{
    return OnMessageBoxWnd(parent, title, QStringLiteral("你确定要退出程序吗？"), QSize(250, 150),
                           QRect(25, 0, 25, 0), QColor(240, 240, 240));
}

QString labelSheet(TZQBiz_MessageBoxDlg& box)
{
    return box.findChild<QLabel*>("labelShow")->styleSheet();
}
// The rules for the label, the notice and the buttons are all read from this one sheet of their
// common parent.
QString contentSheet(TZQBiz_MessageBoxDlg& box)
{
    return box.findChild<QWidget*>("contentWidget")->styleSheet();
}
QTextEdit* notice(TZQBiz_MessageBoxDlg& box)
{
    return box.findChild<QTextEdit*>("textEdit");
}
// The rule exactly as the box writes it, since it is looked up as plain text: a changed space or
// order in the box's sheet makes the lookups fail. For 240, 240, 240 it ends in
// "background-color:rgb(240,240,240);}".
QString lineColourRule(int r, int g, int b)
{
    return QString("#labelShow{font:11pt \"Arial\";background-color:rgb(%1,%2,%3);}").arg(r).arg(g).arg(b);
}

} // namespace

TEST(BasicDialog, BlueFrameWithTitleCloseAndDrag)
{
    BasicDialog dialog;
    EXPECT_EQ(dialog.objectName(), "BasicDialog");
    EXPECT_EQ(dialog.windowTitle(), "BasicDialog");
    EXPECT_EQ(dialog.size(), QSize(298, 211));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    // The mask strips hints such as FramelessWindowHint, so the window type alone is compared.
    EXPECT_EQ(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_TranslucentBackground));
    dialog.setDialogTitle(QStringLiteral("提示"));
    EXPECT_EQ(dialog.findChild<QLabel*>("titleLabel")->text(), QStringLiteral("提示"));
    // The drawn title and the window title are separate: setDialogTitle changes the label only.
    EXPECT_EQ(dialog.windowTitle(), "BasicDialog");

    dialog.setGeometry(100, 100, 298, 211);
    dialog.show();
    testkit::processEvents();
    EXPECT_EQ(dialog.findChild<QWidget*>("titleArea")->height(), 29);
    // The local position is worked out from the global one at the time of sending, because the
    // dialog moves under the mouse between events. On release no button is reported as held any
    // more.
    auto send = [&dialog](QEvent::Type type, QPoint global, Qt::MouseButton button) {
        QMouseEvent e(type, dialog.mapFromGlobal(global), global, button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QApplication::sendEvent(&dialog, &e);
    };
    // Global (150, 110) is (50, 10) in the dialog, inside the title area of height 29. The move by
    // (20, 30) takes the dialog from (100, 100) to (120, 130).
    send(QEvent::MouseButtonPress, QPoint(150, 110), Qt::RightButton);   // any button drags
    send(QEvent::MouseMove, QPoint(170, 140), Qt::RightButton);
    EXPECT_EQ(dialog.pos(), QPoint(120, 130));
    send(QEvent::MouseButtonRelease, QPoint(170, 140), Qt::RightButton);
    // Local y = 100 lies below the title area, so this press must not start a drag and the
    // position stays.
    send(QEvent::MouseButtonPress, dialog.mapToGlobal(QPoint(100, 100)), Qt::LeftButton);   // in the content
    send(QEvent::MouseMove, dialog.mapToGlobal(QPoint(150, 150)), Qt::LeftButton);
    EXPECT_EQ(dialog.pos(), QPoint(120, 130));

    dialog.findChild<QPushButton*>("closeBtn")->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(MessageBox, ConstructionBuildsTheBoxTree)
{
    TZQBiz_MessageBoxDlg box;
    EXPECT_EQ(box.size(), QSize(320, 220));
    // Equal limits mean the user cannot resize the box; SetWndSize below has to move both limits
    // along with the size.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    // isHidden() tells whether the notice itself was hidden. isVisible() would be false for any
    // child here, as the box is not shown.
    EXPECT_TRUE(notice(box)->isHidden());
    EXPECT_EQ(labelSheet(box), "padding:0px 0px 0px 65px");
    EXPECT_EQ(contentSheet(box), "#textEdit{\nborder:0;\ncolor:red;\n}");
    // The buttons carry no text by default because the skin pictures stand for them.
    EXPECT_TRUE(box.findChild<QPushButton*>("pushButtonOk")->text().isEmpty());
    EXPECT_TRUE(box.findChild<QPushButton*>("pushButtonCancel")->text().isEmpty());
    for (const char* name : {"titleArea", "titleLabel", "closeBtn", "contentArea", "contentWidget"})
        EXPECT_NE(box.findChild<QWidget*>(name), nullptr) << name;
    box.SetWndSize(400, 180);
    EXPECT_EQ(box.size(), QSize(400, 180));
}

// Answers the same question in four ways and expects true for the OK button alone. After each
// answer the count of open boxes is back to 0 and the parent has no box left among its children.
TEST(MessageBox, OnlyOkConfirms)
{
    struct AnswerCase { const char* how; std::function<void(TZQBiz_MessageBoxDlg&)> answer; bool confirmed; };
    const AnswerCase cases[] = {
        {"ok", [](TZQBiz_MessageBoxDlg& box) { press(box, "pushButtonOk"); }, true},
        {"cancel", [](TZQBiz_MessageBoxDlg& box) { press(box, "pushButtonCancel"); }, false},
        {"title close", [](TZQBiz_MessageBoxDlg& box) { press(box, "closeBtn"); }, false},
        {"escape", [](TZQBiz_MessageBoxDlg& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
    };
    QWidget parent;
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.how);
        // Queued before the question, as askExit does not return until the box is answered.
        whenBoxIsUp(c.answer);
        EXPECT_EQ(askExit(&parent), c.confirmed);
        EXPECT_EQ(OpenMessageBoxCount(), 0);
        EXPECT_EQ(parent.findChild<TZQBiz_MessageBoxDlg*>(), nullptr);   // the box is gone
    }
}

TEST(MessageBox, ReturnPressesTheButtonDrawnAsTheDefault)
{
    // the key goes where the keyboard focus is, as a user's key does
    const auto key = [](Qt::Key k) {
        // Captures the key by value, as the returned function runs after key() has returned.
        return [k](TZQBiz_MessageBoxDlg& box) {
            EXPECT_TRUE(box.findChild<QPushButton*>("pushButtonOk")->isDefault());
            QWidget* focus = QApplication::focusWidget();
            // Without an active window there may be no focus widget; the key then goes to the box
            // itself.
            QTest::keyClick(focus ? focus : &box, k);
        };
    };
    struct KeyCase { const char* how; std::function<void(TZQBiz_MessageBoxDlg&)> answer; bool confirmed; };
    const KeyCase cases[] = {
        {"return", key(Qt::Key_Return), true},
        {"enter", key(Qt::Key_Enter), true},
        {"escape", key(Qt::Key_Escape), false},
    };
    QWidget parent;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.how);
        whenBoxIsUp(c.answer);
        EXPECT_EQ(askExit(&parent), c.confirmed);
        // a box of the caller's own, with its button texts
        whenBoxIsUp(c.answer);
        // Declared after the parent and destroyed at the end of each round, so the box leaves the
        // parent's child list before the parent could delete it.
        TZQBiz_MessageBoxDlg box(&parent);
        // Set before ShowMessage, which writes the button rules according to whether the caller
        // gave texts.
        box.SetShowButtonText(QStringLiteral("加载"), QStringLiteral("删除"));
        box.ShowMessage(QStringLiteral("是否加载?"), QStringLiteral("提示"), 0, 1);
        EXPECT_EQ(box.exec(), c.confirmed ? 1 : 0);
    }
}

// Looks at the box from inside its own event loop, where the arguments of the call can be compared
// with what the box shows. The parent, the sheets and the open count can only be checked while the
// question is pending.
TEST(MessageBox, OnMessageBoxWndFillsTheBox)
{
    QWidget parent;
    whenBoxIsUp([&parent](TZQBiz_MessageBoxDlg& box) {
        EXPECT_EQ(box.parentWidget(), &parent);
        EXPECT_EQ(box.titleText(), QStringLiteral("确定退出"));
        EXPECT_EQ(box.messageText(), QStringLiteral("你确定要退出程序吗？"));
        EXPECT_EQ(labelSheet(box), "padding:0px 25px 0px 25px");
        EXPECT_TRUE(contentSheet(box).contains(lineColourRule(240, 240, 240)));
        EXPECT_EQ(box.size(), QSize(250, 150));
        EXPECT_TRUE(notice(box)->isHidden());   // mode 0 leaves the notice as built
        EXPECT_EQ(OpenMessageBoxCount(), 1);
        press(box, "pushButtonOk");
    });
    EXPECT_TRUE(askExit(&parent));
}

TEST(MessageBox, ALongTitleWidensTheBoxAndKeepsTheHeight)
{
    const QString title = QStringLiteral("一个很长很长很长很长很长很长很长很长的标题");
    whenBoxIsUp([title](TZQBiz_MessageBoxDlg& box) {
        // The width follows the title's width in the box's own font plus 60 pixels, so it is
        // computed here rather than written as a number.
        const int wanted = box.fontMetrics().horizontalAdvance(title) + 60;
        // Makes sure the title is wider than the requested 250 in this machine's font; otherwise
        // the size check would say nothing about widening.
        ASSERT_GT(wanted, 250);
        EXPECT_EQ(box.size(), QSize(wanted, 150));
        press(box, "pushButtonCancel");
    });
    askExit(nullptr, title);

    // a narrow title keeps the requested width
    whenBoxIsUp([](TZQBiz_MessageBoxDlg& box) {
        EXPECT_EQ(box.size(), QSize(250, 150));
        press(box, "pushButtonCancel");
    });
    askExit(nullptr, QStringLiteral("提示"));
}

TEST(MessageBox, TheLockScreenHidesAndShowsEveryOpenBoxNestedOnesIncluded)
{
    LockScreenShowMessageBox(false);   // none open: nothing happens
    EXPECT_EQ(OpenMessageBoxCount(), 0);

    // LockScreenShowMessageBox reaches only boxes opened through OnMessageBoxWnd, so this one has
    // to stay visible throughout.
    TZQBiz_MessageBoxDlg ownBox;   // made by a caller: not in the list
    ownBox.show();
    // Starts as true so that the false expected at the end can only come from the cancelled inner
    // question.
    bool innerAnswer = true;
    whenBoxIsUp([&](TZQBiz_MessageBoxDlg& outer) {
        // a handler opens a second box while the first is open
        whenBoxIsUp([&](TZQBiz_MessageBoxDlg& inner) {
            ASSERT_NE(&inner, &outer);
            EXPECT_EQ(OpenMessageBoxCount(), 2);
            // Hiding a QDialog normally ends its exec(). Here both questions must survive it,
            // which is why the count is checked again in a later round of the event loop.
            LockScreenShowMessageBox(false);
            EXPECT_FALSE(outer.isVisible());
            EXPECT_FALSE(inner.isVisible());
            EXPECT_TRUE(ownBox.isVisible());
            // the boxes stay open behind the lock screen, their questions unanswered
            QTimer::singleShot(0, [&]() {
                EXPECT_EQ(OpenMessageBoxCount(), 2);
                LockScreenShowMessageBox(true);
                EXPECT_TRUE(outer.isVisible());
                EXPECT_TRUE(inner.isVisible());
                // The inner box is answered first: its loop runs on top of the outer one, and the
                // call below returns only after this press.
                press(inner, "pushButtonCancel");
            });
        });
        innerAnswer = OnMessageBoxWnd(&outer, QStringLiteral("提示"), QStringLiteral("第二个问题"), QSize(250, 150),
                                      QRect(25, 0, 25, 0), QColor(240, 240, 240));
        // Back in the outer handler, the inner box has left the list while the outer one is still
        // counted.
        EXPECT_EQ(OpenMessageBoxCount(), 1);
        EXPECT_TRUE(outer.isVisible());
        press(outer, "pushButtonOk");
    });
    EXPECT_TRUE(askExit(nullptr));
    EXPECT_FALSE(innerAnswer);
    EXPECT_EQ(OpenMessageBoxCount(), 0);
    LockScreenShowMessageBox(false);
    EXPECT_TRUE(ownBox.isVisible());
}

// The parent is deleted from inside the question's event loop and takes the box with it. The call
// must still return, answer false and take the box off the list.
TEST(MessageBox, AParentDestroyedWhileTheBoxIsOpenEndsTheQuestion)
{
    auto* parent = new QWidget;
    whenBoxIsUp([parent](TZQBiz_MessageBoxDlg&) { delete parent; });
    EXPECT_FALSE(askExit(parent));
    EXPECT_EQ(OpenMessageBoxCount(), 0);
    // Walks the list once more; an entry left for the destroyed box would be touched here.
    LockScreenShowMessageBox(true);
}

// Kinds 0 and 1 have colours of their own, and 2 shares its colour with values outside the range,
// such as 5 and -1. Once the caller sets a colour it wins for each of these kinds on later calls.
TEST(MessageBox, KindsChooseTheLineColourUnlessTheCallerSetOne)
{
    struct KindCase { int kind; QColor colour; };
    const KindCase cases[] = {
        {0, QColor(174, 221, 129)}, {1, QColor(249, 205, 173)}, {2, QColor(205, 179, 128)},
        {5, QColor(205, 179, 128)}, {-1, QColor(205, 179, 128)},
    };
    TZQBiz_MessageBoxDlg box;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(box.ShowMessage("text", "title", c.kind, 0), 0);
        EXPECT_TRUE(contentSheet(box).contains(lineColourRule(c.colour.red(), c.colour.green(), c.colour.blue())));
    }
    box.SetShowLabelBkColor(QColor(10, 20, 30));
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        box.ShowMessage("text", "title", c.kind, 0);
        EXPECT_TRUE(contentSheet(box).contains(lineColourRule(10, 20, 30)));
    }
    // The general rule has to stand first in the sheet, ahead of the rules for single widgets.
    EXPECT_TRUE(contentSheet(box).startsWith(
        "*{font:13px \"微软雅黑\";color:rgb(70,80,90);background-color:white;}"));
}

// Follows one box through several calls, since modes act on the state left by the call before.
// Mode 2 shows the notice and adds 35 to the height, 1 hides the notice, and 0 or a negative mode
// leaves it alone.
TEST(MessageBox, ModesShowTheStarNoticeAndGrowTheBox)
{
    TZQBiz_MessageBoxDlg box;
    ASSERT_EQ(box.height(), 220);
    box.ShowMessage(QStringLiteral("委托价格超出范围"), QStringLiteral("提示"), 0, 2);
    QTextEdit* edit = notice(box);
    EXPECT_FALSE(edit->isHidden());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->height(), 40);
    EXPECT_EQ(edit->minimumHeight(), 40);
    EXPECT_EQ(edit->toPlainText(),
              QStringLiteral("科创板限价申报买价不得高于基准价的102%,卖价不得低于基准价的98%,否则视为无效申报."));
    // 220 + 35 = 255; the repeated call in mode 2 adds 35 again and gives 290.
    EXPECT_EQ(box.height(), 255);
    EXPECT_EQ(box.minimumHeight(), box.maximumHeight());
    box.ShowMessage("text", "title", 0, 2);
    EXPECT_EQ(box.height(), 290);

    box.ShowMessage("text", "title", 0, 0);   // left as it is
    EXPECT_FALSE(edit->isHidden());
    box.ShowMessage("text", "title", 0, -3);
    EXPECT_FALSE(edit->isHidden());
    box.ShowMessage("text", "title", 0, 1);
    EXPECT_TRUE(edit->isHidden());
    // Hiding the notice does not take the added height back.
    EXPECT_EQ(box.height(), 290);
    box.ShowMessage("text", "title", 0, 0);
    EXPECT_TRUE(edit->isHidden());
}

TEST(MessageBox, AConfirmationOfManyLinesGrowsTheBoxUntilItsLastLineShows)
{
    // the stock module's buy confirmation (whether its lines fit the caller's size depends on the
    // machine's fonts), one of twice its lines (that fits no font's lines) and a short text that
    // keeps the box as it is
    const QString lines = QStringLiteral("<br>普通买入:600000<br>买入数量:100股<br>委托价格:1697.00元<br>");
    const QString order = QStringLiteral("<p style='line-height:120%'>") + lines + QStringLiteral("<br>确定是否下单?</p>");
    const QString longer = QStringLiteral("<p style='line-height:120%'>") + lines + lines + lines
                           + QStringLiteral("<br>确定是否下单?</p>");
    // AsItNeeds is for texts that may or may not fit, depending on the font: only the fit is
    // checked. Grows and Stays also fix whether the height changes.
    enum Growth { AsItNeeds, Grows, Stays };
    struct Case { QString text; int mode; Growth growth; };
    const Case cases[] = {{order, 1, AsItNeeds}, {order, 2, AsItNeeds}, {longer, 1, Grows}, {longer, 2, Grows},
                          {QStringLiteral("委托价格超出范围"), 1, Stays}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " mode " + std::to_string(c.mode));
        TZQBiz_MessageBoxDlg box;
        box.ShowMessage(c.text, QStringLiteral("普通买入"), 1, c.mode);
        // Taken after ShowMessage, so the 35 pixels of mode 2 are not mistaken for growth caused
        // by the text, which happens when the box is shown.
        const int before = box.height();
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QApplication::processEvents();
        auto* label = box.findChild<QLabel*>("labelShow");
        // every line shows, the last one inside the box
        const int needed = label->heightForWidth(label->width());
        EXPECT_GE(label->height(), needed);
        // The bottom edge of the text in box coordinates; a label tall enough could still run out
        // of the box.
        EXPECT_LE(label->mapTo(&box, QPoint(0, needed)).y(), box.height());
        if (c.growth != AsItNeeds)
            EXPECT_EQ(box.height() > before, c.growth == Grows);
        if (box.height() > before)
            EXPECT_EQ(label->height(), needed) << "grown by more than the lines need";
        EXPECT_EQ(box.minimumHeight(), box.maximumHeight());
        box.close();
    }
}

TEST(MessageBox, SkinPicturesUnlessTheCallerSetButtonTexts)
{
    TZQBiz_MessageBoxDlg box;
    box.ShowMessage("text", "title", 0, 0);
    // The sheet names the pictures by absolute path next to the program, so the test builds the
    // same path.
    const QString skin = QCoreApplication::applicationDirPath() + "/Skin/";
    for (const char* picture : {"ParamOk_Normal", "ParamOk_Hot", "ParamOk_Pushed", "ParamCancel_Normal",
                                "ParamCancel_Hot", "ParamCancel_Pushed"}) {
        SCOPED_TRACE(picture);
        EXPECT_TRUE(contentSheet(box).contains("border-image:url(" + skin + picture + ".png);"));
    }
    EXPECT_TRUE(contentSheet(box).contains("#pushButtonOk{width:69px;height:21px;"));

    // Empty texts still count as set by the caller: OK falls back to its standard word and the
    // cancel button is hidden.
    box.SetShowButtonText(QString(), QString());
    EXPECT_EQ(box.findChild<QPushButton*>("pushButtonOk")->text(), QStringLiteral("确定"));
    EXPECT_TRUE(box.findChild<QPushButton*>("pushButtonCancel")->isHidden());
    // The sheet is rewritten by ShowMessage, so the picture rules are gone only after this call.
    box.ShowMessage("text", "title", 0, 0);
    EXPECT_FALSE(contentSheet(box).contains("border-image"));
    EXPECT_FALSE(contentSheet(box).contains("#pushButtonOk"));

    box.SetShowButtonText(QStringLiteral("买入"), QStringLiteral("放弃"));
    EXPECT_EQ(box.findChild<QPushButton*>("pushButtonOk")->text(), QStringLiteral("买入"));
    EXPECT_EQ(box.findChild<QPushButton*>("pushButtonCancel")->text(), QStringLiteral("放弃"));
    EXPECT_FALSE(box.findChild<QPushButton*>("pushButtonCancel")->isHidden());
}

TEST(MessageBox, TheSkinFolderHoldsTheSixButtonPictures)
{
    for (const char* picture : {"ParamOk_Normal", "ParamOk_Hot", "ParamOk_Pushed", "ParamCancel_Normal",
                                "ParamCancel_Hot", "ParamCancel_Pushed"}) {
        SCOPED_TRACE(picture);
        // Read from the source tree, not from the program folder. A missing file gives a null
        // image of size 0 x 0 and fails the check; 69 x 21 is the button size written in the
        // sheet.
        const QImage image(testkit::sourceDir() + "/resources/Skin/" + picture + ".png");
        EXPECT_EQ(image.size(), QSize(69, 21));
    }
}
