#include "spreadbook/shell/TZWnd_BasketInfo.h"

#include <QHBoxLayout>
#include <QLabel>

namespace comb {

TZWnd_BasketInfo::TZWnd_BasketInfo(QWidget* parent) : QWidget(parent), m_position(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(new QLabel(QStringLiteral("当前头寸："), this));
    m_position->setObjectName("labelPosId");
    layout->addWidget(m_position);
    layout->addStretch();
    setPositionText(QString());
}

void TZWnd_BasketInfo::setPositionText(const QString& positionId)
{
    m_position->setText(positionId.isEmpty() ? QStringLiteral("-") : positionId);
}

QString TZWnd_BasketInfo::positionText() const
{
    return m_position->text();
}

} // namespace comb
