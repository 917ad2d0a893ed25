#include "frame/StatusLabel.h"

#include <QStyle>

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void StatusLabel::setStatus(LabelStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    // the style sheet selects on the property, so the new value needs a fresh polish
    style()->unpolish(this);
    style()->polish(this);
    emit statusChanged();
}

void StatusLabel::setTipLines(const QStringList& lines)
{
    QString text = "<p style='line-height:120%'>";
    for (const QString& line : lines) {
        if (!line.isEmpty())
            text += line + "<br>";
    }
    text += "</p>";
    m_tipText = text;
    setToolTip(text);
}
