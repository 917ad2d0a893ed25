/*
 * Keeps a light's status and tip text and passes each change on: a new status goes to the style
 * sheet and then to the signal, while tip lines go as one rich text to the attached tip window.
 * Lines set before a window is attached are dropped.
 */
#include "frame/status/StatusLabel.h"

#include "frame/window/ToolTip.h"
#include <QStyle>

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void StatusLabel::setStatus(LabelStatus status)
{
    // A repeated status causes no restyling and no signal.
    if (status == m_status)
        return;
    m_status = status;
    // the style sheet selects on the property, so the new value needs a fresh polish
    style()->unpolish(this);
    style()->polish(this);
    emit statusChanged();
}

void StatusLabel::setTipWindow(ToolTip* tip)
{
    m_tip = tip;
    if (tip)
        tip->setTarget(this);
}

QString StatusLabel::TipRichText(const QStringList& lines)
{
    QString text = "<p style='line-height:120%'>";
    for (const QString& line : lines) {
        if (!line.isEmpty())
            text += line.toHtmlEscaped() + "<br>";
    }
    text += "</p>";
    return text;
}

void StatusLabel::setTipLines(const QStringList& lines)
{
    if (!m_tip)
        return;
    m_tipText = TipRichText(lines);
    m_tip->setText(m_tipText);
}
