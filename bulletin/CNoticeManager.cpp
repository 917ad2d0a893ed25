/*
 * Hands out one notice manager per application type and shows its notices in a modal dialog.
 * GetInstance creates a manager on first request and keeps it in a map shared by all callers,
 * under a mutex. ShowNoticeDlg builds its widgets afresh on each call, blocks until the dialog
 * closes and then calls SaveReadFlags. GetAllRead depends only on the manager's notice count.
 */
#include "bulletin/CNoticeManager.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Covers the lookup and creation in GetInstance only; the members of a manager are used without
// it.
std::mutex noticeLock;                                       // guards the managers
std::map<int, std::unique_ptr<CNoticeManager>>* managers = nullptr;   // left alive at exit

// The # selectors match object names set in ShowNoticeDlg, so renaming a label there loses its
// style.
const char* kDialogStyle =
    "QDialog{background-color: white;}"
    "QLabel#labelNoticeTitle{font: bold 16px \"微软雅黑\"; color: #333333;}"
    "QLabel#labelEmpty{font: 14px \"微软雅黑\"; color: #8e99ac;}"
    "QListWidget{border: 1px solid #d6dce6; font: 14px \"微软雅黑\"; color: #333333;}"
    "QListWidget::item:hover{background-color: #e9f2ff;}"
    "QPushButton{font: 14px \"微软雅黑\"; border: 0; border-radius: 2px; min-width: 80px; min-height: 28px;"
    " background-color: #3685ed; color: white;}";

} // namespace

CNoticeManager* CNoticeManager::GetInstance(APPTYPE type)
{
    std::lock_guard<std::mutex> lock(noticeLock);
    if (!managers)
        managers = new std::map<int, std::unique_ptr<CNoticeManager>>;
    // A new type gets an empty entry here, filled through the reference. If construction throws,
    // the entry stays null and the next call tries again.
    std::unique_ptr<CNoticeManager>& manager = (*managers)[int(type)];
    if (!manager)
        manager.reset(new CNoticeManager(type));
    return manager.get();
}

CNoticeManager::CNoticeManager(APPTYPE type) : m_type(type)
{
}

bool CNoticeManager::GetAllRead()
{
    // without notices there is nothing unread
    return m_noticeCount == 0;
}

void CNoticeManager::ShowNoticeDlg()
{
    // Lives on the stack and owns the widgets below as their parent, so they are destroyed with
    // it.
    QDialog dialog;
    dialog.setObjectName("NoticeDialog");
    dialog.setWindowTitle(QStringLiteral("公告通知"));
    dialog.setStyleSheet(kDialogStyle);
    auto* title = new QLabel(QStringLiteral("公告通知"), &dialog);
    title->setObjectName("labelNoticeTitle");
    auto* list = new QListWidget(&dialog);
    list->setObjectName("listNotice");
    auto* empty = new QLabel(QStringLiteral("暂无公告"), &dialog);
    empty->setObjectName("labelEmpty");
    empty->setAlignment(Qt::AlignCenter);
    // Evaluated once, so items have to be in the list before this line.
    empty->setVisible(list->count() == 0);
    auto* close = new QPushButton(QStringLiteral("关闭"), &dialog);
    close->setObjectName("pushButtonClose");
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(title);
    layout->addWidget(list, 1);
    layout->addWidget(empty);
    layout->addWidget(close, 0, Qt::AlignRight);
    dialog.resize(640, 420);
    dialog.exec();
    SaveReadFlags();
}

void CNoticeManager::SaveReadFlags()
{
    // the read flags belong to notices of the notice service; none are held, so none change
}
