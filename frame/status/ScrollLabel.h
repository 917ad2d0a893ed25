#pragma once

#include <QBasicTimer>
#include <QLabel>
#include <QPixmap>
#include <cstdint>

// A label whose text runs from its right edge to its left edge, 1 pixel every 20 ms (50 pixels
// a second), and starts again at the right edge once it has fully left.
class ScrollLabel : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kStepMs = 20;   // one pixel of the run
    // how often the label moves: 2 pixels every 40 ms run as evenly to the eye as 1 every 20 ms,
    // at half the frames drawn and sent to the screen
    static constexpr int kFrameMs = 40;

    explicit ScrollLabel(QWidget* parent = nullptr);

    int offset() const { return m_offset; }
    int textWidth() const { return m_textWidth; }
    int labelWidth() const { return m_labelWidth; }
    bool timerRunning() const { return m_timer.isActive(); }
    int timerId() const { return m_timer.timerId(); }

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The text drawn once into a picture, with the font's measures: every frame of the run only
    // moves it, instead of shaping and measuring the text 50 times a second.
    const QPixmap& textPicture();
    // Where the text is drawn at the current offset, within the label.
    QRect textArea() const;
    bool shownOnScreen() const;

    QBasicTimer m_timer;
    QPixmap m_picture;
    QString m_pictureText;   // what m_picture shows, in m_pictureFont and m_pictureColour
    QFont m_pictureFont;
    QColor m_pictureColour;
    int m_capHeight = 0;
    int m_ascent = 0;
    int m_textWidth = 0;
    int m_labelWidth = 0;
    int m_offset = 0;
    std::uint64_t m_steppedAtMs = 0;   // the clock's time of the last step taken
};
