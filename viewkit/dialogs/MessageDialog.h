#pragma once

#include "viewkit/dialogs/FramelessGeometry.h"
#include <QDialog>

class QPushButton;

// A small frameless dialog with a close button, a content area and a row of result
// buttons; exec() returns the id of the clicked button, 0 when it was closed otherwise.
// Trading modules subclass it for their confirmation dialogs.
class MessageDialog : public QDialog
{
    Q_OBJECT

public:
    // Default result buttons; also the bits of setDefaultButtonFlags.
    enum MessageDialogButton {
        ConfirmButton = 1,   // "确认"
        CancelButton = 2,    // "取消"
        YesButton = 4,       // "是"
        NoButton = 8,        // "否"
    };

    explicit MessageDialog(QWidget* parent = nullptr);
    ~MessageDialog() override;

    // A result button with text (the id's default caption when empty); id 0 adds nothing.
    void addDefaultButton(int id, const QString& text);
    // One default button per set bit, from bit 0 upward.
    void setDefaultButtonFlags(int flags);
    // The caller's button, reparented to the dialog, ending it with id.
    void addCustomButton(QPushButton* button, int id);

    void setContentWidget(QWidget* w);

protected:
    // A hook for subclasses; nothing here calls it.
    virtual void closeButtonClick();
    // A result button was clicked; ends the dialog with id.
    virtual void buttonClick(int id);

    QDialog* getContentDialog();
    QWidget* getContentWidget();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Ui;

    void buildTree();
    void appendResultButton(QPushButton* button, int id);

    Ui* ui = nullptr;   // the widget tree, with the content dialog and widget once made
    bool dragging = false;
    FramelessGeometry pressed;
};
