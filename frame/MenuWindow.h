#pragma once

#include "frame/AppPluginInfo.h"
#include <QMainWindow>
#include <QPoint>

class NavigationMainTab;
class QLabel;

// The bar the user sees first after the login: product name, version, the account bar and the
// function menus. Picking a function emits ItemClicked; closing the bar closes the terminal.
class MenuWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MenuWindow(QWidget* parent = nullptr);
    ~MenuWindow() override;

    // The single menu window while it exists and the frame has not cut it off, else null.
    static MenuWindow* instance();
    static void ClearInstance();

    void init();

signals:
    void ItemClicked(AppPluginInfo* plugin);
    void CloseMainWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_labelVersion = nullptr;
    NavigationMainTab* m_accountInfo = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
