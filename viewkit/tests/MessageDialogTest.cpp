/*
 * Checks a message dialog's widget tree, its row of result buttons, the ids that exec returns and
 * dragging by the title. Buttons come from flags, from single ids with a caption or as ready-made
 * widgets, and a helper reads them back from the layout in row order. To test the modal loop, an
 * action is queued before exec and runs inside it. It clicks a button or closes the dialog, and
 * the clicked button's id, or 0, comes back as the result.
 */
#include "viewkit/dialogs/MessageDialog.h"

#include "platform/testkit/TestSupport.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A confirmation dialog as the trading modules write them: content on the content dialog.
class ConfirmDialog : public MessageDialog
{
public:
    using MessageDialog::MessageDialog;
    using MessageDialog::closeButtonClick;
    using MessageDialog::getContentDialog;
    using MessageDialog::getContentWidget;
};

// The result buttons in the order of the button row.
QList<QPushButton*> resultButtons(MessageDialog& dialog)
{
    QList<QPushButton*> buttons;
    auto* row = dialog.findChild<QHBoxLayout*>("buttonLayout");
    // Each layout item is expected to hold a push button; a spacer or another kind of widget would
    // put a null pointer into the list.
    for (int i = 0; i < row->count(); ++i)
        buttons << qobject_cast<QPushButton*>(row->itemAt(i)->widget());
    return buttons;
}

// Runs exec and does action once the dialog is up.
int execAnd(MessageDialog& dialog, std::function<void()> action)
{
    // The timer must be set before exec, which does not return until the dialog ends. Its zero
    // timeout fires once the dialog's event loop runs, and the dialog as context cancels the
    // action if it is destroyed first.
    QTimer::singleShot(0, &dialog, action);
    return dialog.exec();
}

} // namespace

TEST(MessageDialog, BuildsItsTreeWithTheButtonRowHidden)
{
    ConfirmDialog dialog;
    EXPECT_EQ(dialog.objectName(), "MessageDialog");
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    // The label starts with a text of its own, different from the window title, and takes over the
    // title once one is set.
    EXPECT_EQ(dialog.findChild<QLabel*>("labelTitle")->text(), "Message");
    EXPECT_EQ(dialog.size(), QSize(330, 234));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.findChild<QWidget*>("buttonArea")->isHidden());
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 1);   // the title's close button
    dialog.setWindowTitle(QStringLiteral("委托确认"));
    EXPECT_EQ(dialog.findChild<QLabel*>("labelTitle")->text(), QStringLiteral("委托确认"));
    EXPECT_EQ(dialog.getContentDialog(), dialog.getContentDialog());
    EXPECT_EQ(dialog.getContentWidget(), dialog.getContentWidget());
}

TEST(MessageDialog, DefaultButtonsTakeTheirCaptionsAndTheFirstIsTheDefault)
{
    ConfirmDialog dialog;
    // Id 0 adds no button, so the row stays empty and hidden.
    dialog.addDefaultButton(0, "x");
    EXPECT_TRUE(resultButtons(dialog).isEmpty());
    EXPECT_TRUE(dialog.findChild<QWidget*>("buttonArea")->isHidden());

    // The order in which flags are combined does not matter: 2 | 1 still puts the confirm button
    // first and the cancel button second.
    dialog.setDefaultButtonFlags(2 | 1);
    QList<QPushButton*> buttons = resultButtons(dialog);
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("确认"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("取消"));
    EXPECT_TRUE(buttons[0]->isDefault());
    EXPECT_FALSE(buttons[1]->isDefault());
    EXPECT_FALSE(dialog.findChild<QWidget*>("buttonArea")->isHidden());

    // Later calls append to the row: 4 and 8 bring the third and fourth button, and the two single
    // ids the fifth and sixth. Id 1 is already in use, yet it gets a second button with its own
    // caption.
    dialog.setDefaultButtonFlags(4 | 8);
    dialog.addDefaultButton(1, QStringLiteral("下单"));
    dialog.addDefaultButton(32, QString());
    buttons = resultButtons(dialog);
    ASSERT_EQ(buttons.size(), 6);
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("是"));
    EXPECT_EQ(buttons[3]->text(), QStringLiteral("否"));
    EXPECT_EQ(buttons[4]->text(), QStringLiteral("下单"));
    EXPECT_EQ(buttons[5]->text(), QString());
    dialog.show();
    testkit::processEvents();
    // fixed at 80 x 25 inside the button's own frame, the same for every button of the row
    EXPECT_EQ(buttons[0]->minimumSize(), buttons[0]->maximumSize());
    // The ranges allow up to 4 pixels in each direction for the frame, whose thickness depends on
    // the style.
    EXPECT_GE(buttons[0]->width(), 80);
    EXPECT_LE(buttons[0]->width(), 84);
    EXPECT_GE(buttons[0]->height(), 25);
    EXPECT_LE(buttons[0]->height(), 29);
    EXPECT_EQ(buttons[5]->size(), buttons[0]->size());
}

TEST(MessageDialog, ExecReturnsTheClickedIdAndZeroAfterAClose)
{
    ConfirmDialog dialog;
    dialog.setDefaultButtonFlags(1 | 2);
    dialog.addDefaultButton(16, QString());
    QList<QPushButton*> buttons = resultButtons(dialog);
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[2]->text(), QString());

    // One dialog runs through all the exec calls, so each run must set its own result.
    EXPECT_EQ(execAnd(dialog, [&]() { buttons[2]->click(); }), 16);
    EXPECT_EQ(execAnd(dialog, [&]() { buttons[1]->click(); }), 2);
    EXPECT_EQ(execAnd(dialog, [&]() { buttons[0]->click(); }), 1);
    auto* close = dialog.findChild<QPushButton*>("btnClose");
    // The run before this one returned 1, so the 0 also shows that an earlier result is not
    // carried over.
    EXPECT_EQ(execAnd(dialog, [&]() { close->click(); }), 0);
    EXPECT_EQ(execAnd(dialog, [&]() { QTest::keyClick(&dialog, Qt::Key_Escape); }), 0);
    // the hook ends with 2 for subclasses that call it
    EXPECT_EQ(execAnd(dialog, [&]() { dialog.closeButtonClick(); }), 2);
}

TEST(MessageDialog, CustomButtonsJoinTheRow)
{
    ConfirmDialog dialog;
    // A null button is ignored and leaves the row empty.
    dialog.addCustomButton(nullptr, 3);
    EXPECT_TRUE(resultButtons(dialog).isEmpty());
    auto* own = new QPushButton(QStringLiteral("全部撤单"));
    dialog.addCustomButton(own, 64);
    // The dialog takes the button into its widget tree, which also means that it is deleted with
    // the dialog.
    EXPECT_TRUE(dialog.isAncestorOf(own));
    EXPECT_TRUE(own->isDefault());
    EXPECT_EQ(execAnd(dialog, [&]() { own->click(); }), 64);
}

TEST(MessageDialog, TheTitleDragsTheDialog)
{
    ConfirmDialog dialog;
    dialog.setGeometry(200, 200, 330, 234);
    dialog.show();
    testkit::processEvents();
    // Positions are given globally and converted for each event, because the dialog moves between
    // them.
    auto send = [&dialog](QEvent::Type type, QPoint global) {
        QMouseEvent e(type, dialog.mapFromGlobal(global), global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &e);
    };
    send(QEvent::MouseButtonPress, QPoint(300, 210));
    send(QEvent::MouseMove, QPoint(320, 250));
    // The press was at local (100, 10), inside the title. The pointer then went 20 right and 40
    // down, which takes the dialog from (200, 200) to (220, 240).
    EXPECT_EQ(dialog.pos(), QPoint(220, 240));
    send(QEvent::MouseButtonRelease, QPoint(320, 250));
    send(QEvent::MouseButtonPress, dialog.mapToGlobal(QPoint(100, 100)));   // below the title
    send(QEvent::MouseMove, dialog.mapToGlobal(QPoint(150, 150)));
    EXPECT_EQ(dialog.pos(), QPoint(220, 240));
}
