/*
 * Builds the nested layouts of a dialog from the outside in: a title bar above a content area
 * whose inner wrapper takes whatever callers add. The constructor makes the fixed part at once,
 * and title buttons and content are appended later in call order. The embedded dialog and widget
 * are made on first request and then kept, so repeated calls return the same object.
 */
#include "viewkit/dialogs/DialogFrame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Returns the pointer with its own type, so an object can be created, named and stored in one
// statement.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(name);
    return object;
}

} // namespace

DialogFrame::DialogFrame(QDialog* dialog) : dialog(dialog)
{
    mainLayout = named(new QVBoxLayout(dialog), "mainLayout");
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    titleArea = named(new QWidget(dialog), "titleArea");
    titleLayout = named(new QHBoxLayout(titleArea), "titleLayout");
    titleLayout->setSpacing(0);
    titleLayout->setContentsMargins(10, 0, 10, 0);
    labelTitle = named(new QLabel(titleArea), "labelTitle");
    // Stretch 1 gives the title text all the spare width, which pushes the buttons to the right
    // edge.
    titleLayout->addWidget(labelTitle, 1);
    // Created without a parent; the addLayout() calls below hand these two layouts to the tree,
    // which then owns them.
    titleRightLayout = named(new QVBoxLayout, "titleRightLayout");
    titleRightLayout->setSpacing(0);
    btnLayout = named(new QHBoxLayout, "btnLayout");
    btnLayout->setSpacing(0);
    titleRightLayout->addLayout(btnLayout);
    // keeps the buttons at the top of the bar
    titleRightLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    titleLayout->addLayout(titleRightLayout);
    mainLayout->addWidget(titleArea);

    contentArea = named(new QWidget(dialog), "contentArea");
    contentLayout = named(new QVBoxLayout(contentArea), "contentLayout");
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(6, 0, 6, 6);
    contentWrapper = named(new QWidget(contentArea), "contentWrapper");
    wrapperLayout = named(new QVBoxLayout(contentWrapper), "wrapperLayout");
    wrapperLayout->setSpacing(0);
    wrapperLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(contentWrapper);
    mainLayout->addWidget(contentArea);

    // Plain widgets need this attribute to have their style sheet background painted.
    for (QWidget* w : {titleArea, contentArea, contentWrapper})
        w->setAttribute(Qt::WA_StyledBackground);
}

QPushButton* DialogFrame::addTitleButton(const char* name)
{
    auto* button = named(new QPushButton(titleArea), name);
    btnLayout->addWidget(button);
    return button;
}

void DialogFrame::addContent(QWidget* w)
{
    if (!w || w == dialog)
        return;
    // The layout reparents w to contentWrapper, so w is destroyed with the dialog unless it is
    // taken out first.
    wrapperLayout->addWidget(w);
}

QDialog* DialogFrame::contentDialog()
{
    if (!innerDialog) {
        innerDialog = new QDialog(dialog, Qt::Widget);   // embedded, not a window of its own
        innerDialog->setAttribute(Qt::WA_StyledBackground);
        // Reparenting into contentWrapper also resets the window flags, so the dialog shows in
        // place among the other content.
        wrapperLayout->addWidget(innerDialog);
    }
    return innerDialog;
}

QWidget* DialogFrame::contentWidget()
{
    if (!innerWidget) {
        innerWidget = new QWidget(dialog);
        innerWidget->setAttribute(Qt::WA_StyledBackground);
        wrapperLayout->addWidget(innerWidget);
    }
    return innerWidget;
}
