#pragma once

#include <QObject>
#include <QPoint>

class QMessageBox;

// The terminal's frame for Qt's message boxes: frameless like its other dialogs, with a blue
// title bar that carries the box's title and moves it, and a border, so that a box stands out
// of the white tables even where no window manager draws frames; it opens centred over the
// window it belongs to (its parent's window, else the active one).
class MessageBoxFrame : public QObject
{
    Q_OBJECT

public:
    // Frames one box; a box is framed once however often this is called.
    static void decorate(QMessageBox* box);
    // Frames every message box of the application from now on, until the returned object,
    // which the application owns, is deleted.
    static MessageBoxFrame* installForApplication();

    static constexpr int TitleHeight = 29;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageBoxFrame(QObject* parent, bool applicationWide);

    static MessageBoxFrame* boxFilter();
    void placeTitle(QMessageBox* box);
    void centre(QMessageBox* box);

    const bool m_applicationWide;   // watches the application for new boxes
    bool m_dragging = false;
    QPoint m_pressOffset;   // the press position inside the box
};
