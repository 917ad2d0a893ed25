/*
 * Builds the prompt and runs it modally. exec takes its box from create, and execOnce guards exec
 * with a flag that the caller keeps. exec deletes the box it ran; a direct caller of create is
 * left to do that itself or through the parent.
 */
#include "fundbasket/common/promptbox.h"

#include "deskwidgets/MessageBoxFrame.h"

#include <QPushButton>
#include <QMessageBox>
#include <QPointer>

int PromptBox::exec(QWidget* parent, const QString& text, int buttons)
{
    // the parent may go while the box runs (its window closed): the box goes with it
    QPointer<QMessageBox> box = create(parent, text, buttons);
    const int result = box->exec();
    // A box that died with its parent counts as refused.
    if (!box)
        return QMessageBox::Cancel;
    delete box;
    return result;
}

int PromptBox::execOnce(bool& open, QWidget* parent, const QString& text, int buttons)
{
    if (open)
        return QMessageBox::Cancel;
    // The flag is written again after exec returns, so it must outlive the box.
    open = true;
    const int pressed = exec(parent, text, buttons);
    open = false;
    return pressed;
}

QMessageBox* PromptBox::create(QWidget* parent, const QString& text, int buttons)
{
    auto* box = new QMessageBox(parent);
    MessageBoxFrame::decorate(box);
    box->setWindowTitle(QStringLiteral("提示"));
    box->setText(text);
    if (buttons & QMessageBox::Ok) {
        QPushButton* ok = box->addButton(QMessageBox::Ok);
        ok->setText(QStringLiteral("确认"));
        ok->setFixedSize(90, 23);
    }
    if (buttons & QMessageBox::Cancel) {
        QPushButton* cancel = box->addButton(QMessageBox::Cancel);
        cancel->setText(QStringLiteral("取消"));
        cancel->setFixedSize(90, 23);
    }
    return box;
}
