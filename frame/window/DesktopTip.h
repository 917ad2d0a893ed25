#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QParallelAnimationGroup;
class QPropertyAnimation;

// The small pop-up in the bottom-right corner of the primary screen that lists the links that
// are not logged in. It fades in and slides up when shown, and fades out and slides down
// before it goes. At most one exists at a time.
class DesktopTip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFadeMs = 1000;
    static constexpr int kSlideMs = 800;

    // Shows the lines (empty ones left out), creating the tip when none is up; a tip that is
    // up plays its appearance again, one that is going turns round.
    static void ShowTip(const QStringList& lines);
    // Lets the tip disappear when one is up.
    static void HideTip();
    // The tip from its creation until its disappearance has ended, else null.
    static DesktopTip* instance();

    QString contentText() const;
    bool isFullyShown() const { return m_shown; }
    QParallelAnimationGroup* animation() const { return m_group; }
    QPropertyAnimation* slide() const { return m_slide; }

signals:
    // Each time ShowTip shows the lines, the first time and every later time.
    void tipShown();

private:
    DesktopTip();
    ~DesktopTip() override;

    void BuildForm();
    void OnAnimationFinished();

    QLabel* m_contentLabel = nullptr;
    QParallelAnimationGroup* m_group = nullptr;
    QPropertyAnimation* m_fade = nullptr;
    QPropertyAnimation* m_slide = nullptr;
    bool m_shown = false;
};
