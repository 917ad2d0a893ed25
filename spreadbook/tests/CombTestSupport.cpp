/*
 * Polls every two milliseconds for a visible message box of the widget library, notes its text and
 * presses a button; this works while a modal box blocks the caller, because the box's own event
 * loop still runs timers.
 */
#include "CombTestSupport.h"

#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace combtest {

LibraryBoxAnswerer::LibraryBoxAnswerer(bool confirmBoxes) : confirm(confirmBoxes), m_timer(new QTimer)
{
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        auto* box = qobject_cast<TZQBiz_MessageBoxDlg*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("answered").toBool())
            return;
        // Marked before duringBox runs: if that callback processes events, the timer fires again
        // and would otherwise answer the same box twice.
        box->setProperty("answered", true);
        texts << box->messageText();
        if (duringBox)
            duringBox();
        if (auto* button = box->findChild<QPushButton*>(confirm ? "pushButtonOk" : "pushButtonCancel"))
            button->click();
    });
    m_timer->start(2);
}

LibraryBoxAnswerer::~LibraryBoxAnswerer()
{
    delete m_timer;
}

} // namespace combtest
