#pragma once

#include "deskwidgets/BasicDialog.h"
#include <QColor>
#include <QString>

// The terminal's message box: a coloured message line, an optional notice on the price
// limits of the STAR market and an OK and a cancel button, on the blue BasicDialog frame.
// exec() returns 1 after OK and 0 after cancel, the title's close button or Escape.
class TZQBiz_MessageBoxDlg : public BasicDialog
{
    Q_OBJECT

public:
    // The third argument of ShowMessage: the colour of the message line when the caller set
    // none; any value above 1 is tan.
    enum MessageBoxKind { GreenKind = 0, OrangeKind = 1, TanKind = 2 };

    explicit TZQBiz_MessageBoxDlg(QWidget* parent = nullptr);
    ~TZQBiz_MessageBoxDlg() override;

    void SetWndSize(int width, int height);
    void SetShowLabelPadding(int top, int right, int bottom, int left);
    // The caller's colour for the message line; the kinds no longer choose it.
    void SetShowLabelBkColor(QColor colour);
    // The caller's button texts instead of the skin pictures: an empty OK text shows "确定",
    // an empty cancel text hides the cancel button.
    void SetShowButtonText(QString okText, QString cancelText);
    // Fills and styles the box: mode above 1 shows the STAR-market notice (the box 35 pixels
    // higher), mode 1 hides it, 0 or less leaves it as it is. Returns 0.
    int ShowMessage(QString text, QString title, int kind, int mode);

    // Hides or shows the box for the lock screen without ending a running exec(), which a
    // plain hide of a dialog would do (the question would count as refused).
    void SetLockScreenVisible(bool visible);

    QString titleText() const { return dialogTitle(); }
    QString messageText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Ui;

    void applyContentStyle();

    Ui* ui = nullptr;
    QColor colour;   // background of the message line
    const QColor greenColour{174, 221, 129};
    const QColor orangeColour{249, 205, 173};
    const QColor tanColour{205, 179, 128};
    bool customColour = false;    // set by the caller; kinds no longer choose it
    bool customButtons = false;   // texts set by the caller; the skin pictures are not used
};
