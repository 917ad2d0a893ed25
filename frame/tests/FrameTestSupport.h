#pragma once

#include "frame/window/DesktopTip.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/ProgramFolder.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <deque>
#include <vector>

namespace frametest {

// Lets a desktop tip disappear and waits until it has gone (its fade-out takes a second).
inline bool dismissDesktopTip()
{
    DesktopTip::HideTip();
    return testkit::processEventsUntil([]() { return DesktopTip::instance() == nullptr; }, std::chrono::milliseconds(3000));
}

// Runs QCoreApplication::exec once: it clears the quit request that an exit inside a nested
// loop leaves behind, so that later modal loops of the tests run normally.
inline void settleQuitRequest()
{
    QTimer::singleShot(0, []() { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// The registry tests' Qt module in the test folder's plugins/.
inline QString testPluginPath()
{
    return QCoreApplication::applicationDirPath() + "/plugins/libpanelhub_test_qt.so";
}

template <typename Proc>
Proc testPluginHook(const char* name)
{
    QLibrary library(testPluginPath());
    return reinterpret_cast<Proc>(library.resolve(name));
}

// A file of the test program's folder (the folder the frame reads its settings, skins and menu
// file from) that exists only during a test; what was there before comes back afterwards.
class ProgramFile
{
public:
    ProgramFile(const QString& relative, const QByteArray& content)
        : m_path(QCoreApplication::applicationDirPath() + "/" + relative)
    {
        QFile before(m_path);
        m_existed = before.open(QIODevice::ReadOnly);
        if (m_existed)
            m_before = before.readAll();
        before.close();
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }
    ~ProgramFile()
    {
        if (!m_existed) {
            QFile::remove(m_path);
            return;
        }
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(m_before);
    }
    ProgramFile(const ProgramFile&) = delete;
    ProgramFile& operator=(const ProgramFile&) = delete;
    QString path() const { return m_path; }

private:
    QString m_path;
    bool m_existed = false;
    QByteArray m_before;
};

// Makes a folder the program folder and the current one while it lives (the Level2 switch
// writes ".\config\UserConfig.ini" of the program folder).
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString& folder)
        : m_before(QDir::currentPath())
        , m_programBefore(win32::programFolder())
    {
        QDir::setCurrent(folder);
        win32::setProgramFolder(folder);
    }
    ~CurrentFolder()
    {
        win32::setProgramFolder(m_programBefore);
        QDir::setCurrent(m_before);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString m_before;
    QString m_programBefore;
};

// Answers the modal message boxes that come up while it lives, one queued button each (OK
// when the queue is empty), and keeps their titles and texts. The system's own frameless box
// is answered with its OK button.
class BoxAnswerer : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
    };

    explicit BoxAnswerer(std::deque<QMessageBox::StandardButton> answers = {}) : m_answers(std::move(answers))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this]() { answer(); });
        m_timer.start();
    }

    std::vector<Box> boxes;
    QStringList texts() const
    {
        QStringList list;
        for (const Box& box : boxes)
            list << box.text;
        return list;
    }

private:
    void answer()
    {
        if (auto* own = qobject_cast<TZQBiz_MessageBoxDlg*>(QApplication::activeModalWidget())) {
            if (own == m_lastOwnBox)
                return;
            m_lastOwnBox = own;
            boxes.push_back(Box{own->titleText(), own->messageText(), QMessageBox::Ok});
            if (auto* ok = own->findChild<QPushButton*>("pushButtonOk"))
                ok->click();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_lastBox)
            return;
        m_lastBox = box;
        boxes.push_back(Box{box->windowTitle(), box->text(), box->standardButtons()});
        QMessageBox::StandardButton button = QMessageBox::Ok;
        if (!m_answers.empty()) {
            button = m_answers.front();
            m_answers.pop_front();
        }
        if (QAbstractButton* target = box->button(button))
            target->click();
        else
            box->done(button);
    }

    std::deque<QMessageBox::StandardButton> m_answers;
    QTimer m_timer;
    QPointer<QMessageBox> m_lastBox;
    QPointer<TZQBiz_MessageBoxDlg> m_lastOwnBox;
};

} // namespace frametest
