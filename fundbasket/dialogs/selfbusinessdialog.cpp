/*
 * Shows the conflicting orders in a text browser above a fixed red notice, inside the content
 * dialog that MessageDialog supplies. The constructor builds the form before the title and the
 * button are set. setOrders then writes straight into the browser's document, so repeated calls
 * add to the list and none clears it.
 */
#include "fundbasket/dialogs/selfbusinessdialog.h"

#include <QFont>
#include <QLabel>
#include <QMetaObject>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

struct SelfBusinessDialog::Ui
{
    QVBoxLayout* verticalLayout = nullptr;
    QTextBrowser* textBrowser = nullptr;
    QLabel* label = nullptr;

    void setupUi(QDialog* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("SelfBusinessDialog"));
        form->resize(220, 299);
        // The # selectors match the object names given to the label and the browser below;
        // renaming either one there drops its styling.
        form->setStyleSheet(QStringLiteral("QDialog{\nbackground:white;\n}\n"
                                           "#label{\nfont-weight:bold;\ncolor:red;\nbackground:transparent;\n}\n"
                                           "#textBrowser{\npadding-left:50px;\nborder:1px solid black;\n"
                                           "background:transparent;\n}"));
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(6);
        verticalLayout->setContentsMargins(11, 11, 11, 11);
        textBrowser = new QTextBrowser(form);
        textBrowser->setObjectName(QStringLiteral("textBrowser"));
        textBrowser->setFont(QFont(QStringLiteral("SimSun"), 9));
        verticalLayout->addWidget(textBrowser);
        label = new QLabel(form);
        label->setObjectName(QStringLiteral("label"));
        verticalLayout->addWidget(label);

        form->setWindowTitle(QStringLiteral("SelfBusinessDialog"));
        textBrowser->setHtml(QString());
        label->setText(QStringLiteral("存在自成交风险无法继续交易"));
        QMetaObject::connectSlotsByName(form);
    }
};

SelfBusinessDialog::SelfBusinessDialog(QWidget* parent) : MessageDialog(parent), ui(new Ui)
{
    ui->setupUi(getContentDialog());
    setWindowTitle(QStringLiteral("自成交风险提示"));
    addDefaultButton(ConfirmButton, QStringLiteral("确定"));
    resize(230, 320);
}

SelfBusinessDialog::~SelfBusinessDialog()
{
    delete ui;
}

void SelfBusinessDialog::setOrders(const QStringList& lines)
{
    QTextDocument* document = ui->textBrowser->document();
    QTextCursor cursor(document);
    for (const QString& line : lines) {
        // Skipped before a block is inserted, so an empty line leaves no blank paragraph, and a
        // leading one leaves the first paragraph free for the next line.
        if (line.isEmpty())
            continue;
        // A new cursor stands at the start of the document; without this move a second call would
        // insert its first line above the orders already shown.
        cursor.movePosition(QTextCursor::End);
        // the first line fills the empty document's only paragraph
        if (!document->isEmpty())
            cursor.insertBlock();
        // insertText parses no markup, so the line needs no escaping here, unlike text passed to
        // setHtml.
        cursor.insertText(line);
    }
}
