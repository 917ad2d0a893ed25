#pragma once

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The widget tree that the frameless dialogs share, built on a dialog: a title area with
// the title text and a row of title buttons at the top right, and a content area around a
// content wrapper that receives the content. The style sheets select these by name.
struct DialogFrame
{
    explicit DialogFrame(QDialog* dialog);

    // A title button without text, appended to the row.
    QPushButton* addTitleButton(const char* name);
    // Appends w to the content; null and the dialog itself are ignored.
    void addContent(QWidget* w);
    // The embedded content dialog and content widget, made on first use.
    QDialog* contentDialog();
    QWidget* contentWidget();

    QDialog* dialog;
    QVBoxLayout* mainLayout = nullptr;
    QWidget* titleArea = nullptr;
    QHBoxLayout* titleLayout = nullptr;
    QLabel* labelTitle = nullptr;
    QVBoxLayout* titleRightLayout = nullptr;
    QHBoxLayout* btnLayout = nullptr;
    QWidget* contentArea = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    QWidget* contentWrapper = nullptr;
    QVBoxLayout* wrapperLayout = nullptr;
    QDialog* innerDialog = nullptr;
    QWidget* innerWidget = nullptr;
};
