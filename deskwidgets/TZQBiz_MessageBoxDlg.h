#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The terminal's confirmation box: a title row, a coloured message label and OK and cancel
// buttons. exec() returns 1 after OK and 0 after cancel, the close button or Escape.
class TZQBiz_MessageBoxDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TZQBiz_MessageBoxDlg(QWidget* parent = nullptr);
    ~TZQBiz_MessageBoxDlg() override;

    void SetWndSize(int width, int height);
    void SetShowLabelPadding(int top, int right, int bottom, int left);
    void SetShowLabelBkColor(QColor colour);
    // An empty OK text keeps "确定"; an empty cancel text hides the cancel button.
    void SetShowButtonText(QString okText, QString cancelText);
    // kind picks the label colour when none was set: 0 green, 1 orange, 2 brown.
    int ShowMessage(QString text, QString title, int kind, int mode);

    QString titleText() const;
    QString messageText() const;
    QString labelStyleSheet() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ApplyLabelStyle();

    QWidget* m_titleArea = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_labelShow = nullptr;
    QPushButton* m_pushButtonOk = nullptr;
    QPushButton* m_pushButtonCancel = nullptr;
    QString m_padding;
    QColor m_colour;
    bool m_customColour = false;
    bool m_dragging = false;
    QPoint m_pressPos;
};
