#pragma once

#include <QLabel>
#include <QStringList>

class ToolTip;

// A status light of the status bar: its colour comes from the style-sheet rule that matches
// its status property, and its tip window lists one line per market or account type.
class StatusLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(LabelStatus status READ status WRITE setStatus NOTIFY statusChanged)

public:
    enum LabelStatus
    {
        None = 0,
        Success = 1,
        Warn = 2,
        Error = 3,
    };
    Q_ENUM(LabelStatus)

    explicit StatusLabel(QWidget* parent = nullptr);

    LabelStatus status() const { return m_status; }
    void setStatus(LabelStatus status);
    // The tip window is not owned; it deletes itself when the light goes.
    void setTipWindow(ToolTip* tip);
    ToolTip* tipWindow() const { return m_tip; }
    // Empty lines leave no trace; every line is followed by "<br>". The lines carry site
    // names, so they are escaped before they go into the rich text.
    void setTipLines(const QStringList& lines);
    QString tipText() const { return m_tipText; }

    static QString TipRichText(const QStringList& lines);

signals:
    void statusChanged();

private:
    LabelStatus m_status = None;
    ToolTip* m_tip = nullptr;
    QString m_tipText;
};

using LabelStatus = StatusLabel::LabelStatus;
