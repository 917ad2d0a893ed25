#pragma once

#include <QDialog>
#include <QPoint>

class QPushButton;
class QWidget;

// A frameless dialog with a blue title bar (title text and close button) around a content
// widget in which subclasses build their own widgets; moved by dragging its title bar.
class BasicDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BasicDialog(QWidget* parent = nullptr);
    ~BasicDialog() override;

    // The text of the title bar; the window title stays as it is.
    void setDialogTitle(const QString& title);
    QString dialogTitle() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    QWidget* content = nullptr;          // the tree's contentWidget
    QPushButton* closeButton = nullptr;  // the tree's closeBtn

private:
    struct Ui;

    Ui* ui = nullptr;
    bool dragging = false;
    QPoint pressPos;   // press position in dialog coordinates
};
