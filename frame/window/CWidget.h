#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include "viewkit/dialogs/FramelessWindowMouse.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The frameless window that holds a page dragged out of the tab host, with a title bar of
// its own (title, minimise, maximise/restore, back to the main window). It is moved by its
// title bar and resized by a 2-pixel band along its edges.
class CWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTitleHeight = 24;
    static constexpr int kBorder = 2;

    explicit CWidget(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // The normal geometry becomes the current size centred on the screen's available area.
    void storeCenteredGeometry();
    void setContentWidget(QWidget* widget);
    QWidget* contentWidget() const { return m_content; }

    // Resize edge of a position in window coordinates (0 none, 1 top ... 8 top left).
    int EdgeAt(QPoint p) const;
    int resizeEdge() const { return m_mouse.resizeEdge(); }
    bool isMoving() const { return m_mouse.isMoving(); }
    QRect normalGeometryRect() const { return m_normalGeometry; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QWidget* titleBar() const { return m_titleBar; }
    QPushButton* minButton() const { return m_minButton; }
    QPushButton* maxButton() const { return m_maxButton; }
    QPushButton* backButton() const { return m_backButton; }

public slots:
    void showMax();
    void showMin();
    void backupToMain();

signals:
    void sig_doubleClickedTitleBar();
    void sig_delCurrWidget();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetButtonImages(QPushButton* button, const char* normal, const char* hover, const char* pressed);
    QRect AvailableScreenRect() const;

    QVBoxLayout* m_mainLayout = nullptr;
    QWidget* m_content = nullptr;        // not owned: the tab host's page
    FramelessWindowMouse m_mouse;        // moves by the title bar, resizes by the border
    QRect m_normalGeometry;              // geometry to return to from the maximised state
    QWidget* m_titleBar = nullptr;
    QHBoxLayout* m_titleLayout = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_minButton = nullptr;
    QPushButton* m_maxButton = nullptr;
    QPushButton* m_backButton = nullptr;
};
