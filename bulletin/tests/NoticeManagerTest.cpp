/*
 * Checks that CNoticeManager hands out one lasting manager per application type, even when several
 * threads ask at once, and how a manager without notices behaves. GetInstance returns the same
 * object on later calls, so tests that name the same type share a manager. The dialog test drives
 * a modal window and therefore needs a running QApplication.
 */
#include "bulletin/CNoticeManager.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(NoticeManager, OneManagerPerApplicationType)
{
    const APPTYPE types[] = {APPTYPE_NORMAL, APPTYPE_CREDIT, APPTYPE_FUTURES, APPTYPE_OPTION};
    std::vector<CNoticeManager*> seen;
    for (APPTYPE type : types) {
        SCOPED_TRACE(int(type));
        CNoticeManager* manager = CNoticeManager::GetInstance(type);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->appType(), type);
        EXPECT_EQ(CNoticeManager::GetInstance(type), manager);
        for (CNoticeManager* other : seen)
            EXPECT_NE(other, manager);
        seen.push_back(manager);
    }
}

TEST(NoticeManager, ManagersCreatedFromSeveralThreadsAreOne)
{
    constexpr int kThreads = 8;
    CNoticeManager* found[kThreads] = {};
    std::vector<std::thread> threads;
    // Even threads ask for type 20 and odd ones for 21, so two creations compete at once.
    // found[5], for instance, must equal found[5 % 2], which is found[1]. Each thread writes its
    // own slot and the slots are read after the joins, so the array needs no lock.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&found, i]() { found[i] = CNoticeManager::GetInstance(APPTYPE(20 + i % 2)); });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_NE(found[i], nullptr);
        EXPECT_EQ(found[i], found[i % 2]);
    }
    EXPECT_NE(found[0], found[1]);
}

TEST(NoticeManager, WithoutNoticesEverythingIsRead)
{
    CNoticeManager* manager = CNoticeManager::GetInstance(APPTYPE_CREDIT);
    EXPECT_EQ(manager->noticeCount(), 0);
    EXPECT_TRUE(manager->GetAllRead());
}

TEST(NoticeManager, NoticeDialogIsModalAndEmptyAndReturnsWhenClosed)
{
    CNoticeManager* manager = CNoticeManager::GetInstance(APPTYPE_FUTURES);
    bool shown = false;
    // Queued before the modal call below, which blocks: the timer fires inside the dialog's own
    // event loop, inspects the dialog and clicks it shut so that ShowNoticeDlg can return.
    QTimer::singleShot(0, [&shown]() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("公告通知"));
        auto* list = dialog->findChild<QListWidget*>("listNotice");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 0);
        auto* empty = dialog->findChild<QLabel*>("labelEmpty");
        ASSERT_NE(empty, nullptr);
        EXPECT_FALSE(empty->isHidden());
        EXPECT_EQ(empty->text(), QStringLiteral("暂无公告"));
        dialog->findChild<QPushButton*>("pushButtonClose")->click();
    });
    manager->ShowNoticeDlg();
    EXPECT_TRUE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(manager->GetAllRead());
}
