#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "platform/testkit/TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Runs inspect on the box once it is up, then presses the named button.
void answerBox(const char* button, std::function<void(TZQBiz_MessageBoxDlg&)> inspect = {})
{
    QTimer::singleShot(0, [button, inspect]() {
        auto* box = qobject_cast<TZQBiz_MessageBoxDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (inspect)
            inspect(*box);
        box->findChild<QPushButton*>(button)->click();
    });
}

bool askExit(QWidget* parent, const QString& title = QStringLiteral("确定退出"))
{
    return OnMessageBoxWnd(parent, title, QStringLiteral("你确定要退出程序吗？"), QSize(250, 150),
                           QRect(25, 0, 25, 0), QColor(240, 240, 240, 255));
}

} // namespace

TEST(MessageBox, OkConfirmsAndCancelDoesNot)
{
    QWidget parent;
    answerBox("pushButtonOk");
    EXPECT_TRUE(askExit(&parent));
    answerBox("pushButtonCancel");
    EXPECT_FALSE(askExit(&parent));
    EXPECT_EQ(OpenMessageBoxCount(), 0);
}

TEST(MessageBox, ShowsTitleTextPaddingAndColour)
{
    QWidget parent;
    answerBox("pushButtonOk", [&parent](TZQBiz_MessageBoxDlg& box) {
        EXPECT_EQ(box.parentWidget(), &parent);
        EXPECT_EQ(box.titleText(), QStringLiteral("确定退出"));
        EXPECT_EQ(box.messageText(), QStringLiteral("你确定要退出程序吗？"));
        // top, right (the rectangle's width), bottom (its height), left
        EXPECT_TRUE(box.labelStyleSheet().startsWith("padding:0px 25px 0px 25px"));
        EXPECT_TRUE(box.labelStyleSheet().contains("background-color:rgba(240,240,240,255)"));
        EXPECT_EQ(box.size(), QSize(250, 150));
        EXPECT_EQ(OpenMessageBoxCount(), 1);
    });
    askExit(&parent);
}

TEST(MessageBox, LongTitleWidensTheBox)
{
    const QString title = QStringLiteral("一个很长很长很长很长很长很长很长很长的标题");
    answerBox("pushButtonCancel", [title](TZQBiz_MessageBoxDlg& box) {
        const int wanted = box.fontMetrics().horizontalAdvance(title) + 60;
        ASSERT_GT(wanted, 250);
        EXPECT_EQ(box.width(), wanted);
        EXPECT_EQ(box.height(), 150);
    });
    askExit(nullptr, title);
}

TEST(MessageBox, LockScreenHidesOpenBoxes)
{
    answerBox("pushButtonOk", [](TZQBiz_MessageBoxDlg& box) {
        LockScreenShowMessageBox(false);
        EXPECT_FALSE(box.isVisible());
        LockScreenShowMessageBox(true);
        EXPECT_TRUE(box.isVisible());
    });
    EXPECT_TRUE(askExit(nullptr));
}

TEST(MessageBox, ButtonTextsAndKindColours)
{
    TZQBiz_MessageBoxDlg box;
    box.SetShowButtonText(QString(), QString());
    EXPECT_EQ(box.findChild<QPushButton*>("pushButtonOk")->text(), QStringLiteral("确定"));
    EXPECT_TRUE(box.findChild<QPushButton*>("pushButtonCancel")->isHidden());
    box.ShowMessage("text", "title", 1, 1);
    EXPECT_TRUE(box.labelStyleSheet().contains("rgba(249,205,173,255)"));
}
