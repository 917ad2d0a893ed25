/*
 * Builds a row whose stretch pushes a single button to the right, and turns a click on it into
 * itemClicked with the row's key, so the receiver needs no row number.
 */
#include "signon/ComboItem.h"

#include <QHBoxLayout>
#include <QPushButton>

ComboItem::ComboItem(const QString& key, QWidget* parent)
    : QWidget(parent)
    , m_key(key)
    , m_button(new QPushButton(this))
{
    m_button->setObjectName("removeButton");
    // Clicking the button leaves the keyboard focus where it was.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setToolTip(QStringLiteral("删除此账号"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { emit itemClicked(m_key); });
}
