#pragma once

#include "viewkit/dialogs/FramelessGeometry.h"
#include <QDialog>

// A dialog with a title bar of its own: moved by its title, resized from its edges,
// minimised, maximised (also by a double click on the title), pinned and closed with its
// own title buttons; callers give it a content widget.
class FramelessDialog : public QDialog
{
    Q_OBJECT

public:
    enum TitleButton {
        DownButton = 0x01,
        FixButton = 0x02,
        MinButton = 0x04,
        MaxButton = 0x08,
        CloseButton = 0x10,
        KeepButtons = 0xFFFF,   // changes nothing
    };

    explicit FramelessDialog(QWidget* parent = nullptr);
    ~FramelessDialog() override;

    // Appends w to the content; null and the dialog itself are ignored.
    void setContentWidget(QWidget* w);
    // Bit by bit which title buttons show; KeepButtons leaves them as they are.
    void setTitleButtonFlags(int flags);

    void setMoveEnable(bool enable) { moveEnable = enable; }
    bool getMoveEnable() const { return moveEnable; }
    void setResizeEnable(bool enable) { resizeEnable = enable; }
    bool getResizeEnable() const { return resizeEnable; }

    // The band under the cursor as last seen (FramelessGeometry::Region).
    int resizeRegion() const { return region; }
    // False while the pin button holds the window where it is.
    bool isFloating() const { return floating; }

signals:
    void downClicked();

protected:
    // The embedded content dialog and content widget, made on first use.
    QDialog* getContentDialog();
    QWidget* getContentWidget();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Ui;

    void buildTree();
    void applySettings();
    void wireTitleButtons();
    void updateCursor(QPoint point);
    bool inTitle(QPoint point) const;
    void toggleMaximized();

    Ui* ui = nullptr;   // the widget tree, with the content dialog and widget once made
    bool moveEnable = true;
    bool resizeEnable = true;
    bool floating = true;
    bool moving = false;
    bool resizing = false;
    int resizeMargin = 5;
    FramelessGeometry pressed;   // press position and geometry; moves are measured from it
    int region = FramelessGeometry::Centre;
};
