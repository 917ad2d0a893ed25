#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

// The small pop-up in the bottom-right corner of the primary screen that lists the links that
// are not logged in. At most one exists at a time.
class DesktopTip : public QWidget
{
    Q_OBJECT

public:
    // Shows the lines (empty ones left out), creating the tip when none is up.
    static void ShowTip(const QStringList& lines);
    // Removes the tip when one is up.
    static void HideTip();
    static DesktopTip* instance();

    QString contentText() const;
    // How often the tip was shown since it was created.
    int showCount() const { return m_showCount; }

private:
    DesktopTip();
    ~DesktopTip() override;

    QLabel* m_contentLabel = nullptr;
    int m_showCount = 0;
};
