#pragma once

#include <QDialog>
#include <QPoint>

class QLabel;
class QToolButton;

// Frame of the site dialogs: a borderless window with the terminal's own title bar (title,
// close button, dragging) around the dialog's form, which is built into body().
class CSiteDialogFrame : public QDialog
{
    Q_OBJECT

public:
    explicit CSiteDialogFrame(QWidget* parent = nullptr);

    // The title bar's close button; closes the dialog as the system's close button would.
    QToolButton* closeButton() const { return m_closeButton; }

protected:
    QWidget* body() const { return m_body; }
    // Takes the form's title and size once it has been built into body().
    void adoptForm();

    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_titleBar = nullptr;
    QLabel* m_titleLabel = nullptr;
    QToolButton* m_closeButton = nullptr;
    QWidget* m_body = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;   // cursor position relative to the window's corner
};
