#include "deskwidgets/MessageBoxFrame.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A module window somewhere on the screen, shown and active, as the box's owner.
class OwnerWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner.setGeometry(240, 130, 900, 600);
        // the modules' own sheet starts with such a rule
        owner.setStyleSheet(QStringLiteral("*{ background-color: white; color: black; }"));
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        QApplication::setActiveWindow(&owner);
    }

    void showBox(QMessageBox* box)
    {
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QApplication::processEvents();
    }

    // Frameless, a title bar with the title across the top, a border round it, centred.
    void expectFramed(QMessageBox* box, const QString& title)
    {
        EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
        auto* bar = box->findChild<QWidget*>("boxTitleBar");
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->geometry(), QRect(1, 1, box->width() - 2, MessageBoxFrame::TitleHeight));
        EXPECT_EQ(bar->findChild<QLabel*>("boxTitleText")->text(), title);
        // nothing of the box's own content under the bar
        for (QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child != bar && child->isVisible()) {
                EXPECT_GE(child->y(), bar->geometry().bottom()) << child->metaObject()->className();
            }
        }

        const QImage shot = box->grab().toImage();
        EXPECT_EQ(shot.pixelColor(0, shot.height() / 2), QColor(15, 67, 108));
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 1), QColor(15, 67, 108));
        EXPECT_EQ(shot.pixelColor(shot.width() - 4, 6), QColor(1, 101, 178));
        // the title's text is drawn light on the bar
        const QImage title = bar->grab().toImage();
        bool lightText = false;
        for (int x = 0; x < title.width() / 2 && !lightText; ++x)
            lightText = title.pixelColor(x, title.height() / 2).lightness() > 200;
        EXPECT_TRUE(lightText);

        const QPoint centre = box->frameGeometry().center();
        EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 2);
    }

    QWidget owner;
};

TEST_F(OwnerWindow, ABoxOfTheWindowHasItsOwnFrameAndOpensCentredOverIt)
{
    auto* box = new QMessageBox(&owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    MessageBoxFrame::decorate(box);
    box->setWindowTitle(QStringLiteral("提示"));
    box->setText(QStringLiteral("股票委托成功!"));
    box->addButton(QMessageBox::Ok);
    MessageBoxFrame::decorate(box);   // a second call changes nothing
    ASSERT_NO_FATAL_FAILURE(showBox(box));
    expectFramed(box, QStringLiteral("提示"));
    EXPECT_EQ(box->findChildren<QWidget*>("boxTitleBar").size(), 1);
    box->close();
}

TEST_F(OwnerWindow, EveryBoxOfTheApplicationIsFramedAndOpensOverTheActiveWindow)
{
    std::unique_ptr<MessageBoxFrame> watcher(MessageBoxFrame::installForApplication());
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("该功能暂未开通"), QMessageBox::Ok,
                    nullptr);
    ASSERT_NO_FATAL_FAILURE(showBox(&box));
    expectFramed(&box, QStringLiteral("提示"));
    box.close();

    // the title bar moves the box; it stays where it was put
    QMessageBox later(QMessageBox::Warning, QStringLiteral("警告"), QStringLiteral("文本"), QMessageBox::Ok, &owner);
    ASSERT_NO_FATAL_FAILURE(showBox(&later));
    QWidget* bar = later.findChild<QWidget*>("boxTitleBar");
    ASSERT_NE(bar, nullptr);
    const QPoint start = later.pos();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(40, 10));
    QMouseEvent move(QEvent::MouseMove, QPoint(90, 40), bar->mapToGlobal(QPoint(90, 40)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(90, 40));
    EXPECT_EQ(later.pos(), start + QPoint(50, 30));
    later.resize(later.width() + 10, later.height());
    EXPECT_EQ(later.pos(), start + QPoint(50, 30));

    // without the watcher a box keeps Qt's frame
    watcher.reset();
    QMessageBox plain(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("x"), QMessageBox::Ok, &owner);
    EXPECT_FALSE(plain.windowFlags() & Qt::FramelessWindowHint);
}

} // namespace
