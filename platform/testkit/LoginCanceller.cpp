/*
 * A repeating timer runs the tick, then looks for a visible modal dialog by its class name and
 * clicks its cancel button.
 */
#include "platform/testkit/LoginCanceller.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <cstring>
#include <utility>

namespace testkit {

LoginCanceller::LoginCanceller(std::function<void()> tick)
    : m_tick(std::move(tick))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_tick)
            m_tick();
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || std::strcmp(modal->metaObject()->className(), "KZ_QLoginDialog") != 0)
            return;
        // Set before the button is looked up, so the dialog is recorded even if no button is
        // found.
        dialogShown = true;
        if (auto* cancel = modal->findChild<QPushButton*>("pushButton_cancel"))
            cancel->click();
    });
    m_timer.start(2);
}

} // namespace testkit
