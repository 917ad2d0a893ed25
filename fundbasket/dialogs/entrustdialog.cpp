/*
 * Lays out the order confirmation inside the content dialog that MessageDialog supplies and
 * renders the order as rich text in a single label. The constructor builds the form first, then
 * adds the two result buttons. After that setContent may be called repeatedly, each call replacing
 * the window title and the text.
 */
#include "fundbasket/dialogs/entrustdialog.h"

#include <QColor>
#include <QLabel>
#include <QVBoxLayout>

// Holds bare pointers: the widgets belong to the form, so deleting this struct destroys none of
// them.
struct EntrustDialog::Ui
{
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;

    void setupUi(QDialog* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("EntrustDialog"));
        form->resize(301, 140);
        form->setWindowTitle(QStringLiteral("EntrustDialog"));
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(6);
        verticalLayout->setContentsMargins(50, 12, 6, 6);
        label = new QLabel(form);
        label->setObjectName(QStringLiteral("label"));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::RichText);
        verticalLayout->addWidget(label);
    }
};

EntrustDialog::EntrustDialog(QWidget* parent) : MessageDialog(parent), ui(new Ui)
{
    ui->setupUi(getContentDialog());
    addDefaultButton(PlaceOrderButton, QStringLiteral("下单"));
    addDefaultButton(CancelOrderButton, QStringLiteral("取消"));
    resize(300, 210);
}

EntrustDialog::~EntrustDialog()
{
    delete ui;
}

void EntrustDialog::setContent(const QString& title, const QColor& color, const QStringList& lines)
{
    setWindowTitle(title);
    // Both values are filled in at once, so a "%1" inside the title is not taken for a
    // placeholder.
    QString text = QStringLiteral("<p style='color:%1;font-size:16px;font-weight:bold;'>%2</p>"
                                  "<p style='color:black;line-height:120%'>")
                       .arg(color.name(), title.toHtmlEscaped());
    for (const QString& line : lines) {
        // Escaping keeps a "<" in a name from starting a tag.
        if (!line.isEmpty())
            text += line.toHtmlEscaped() + QStringLiteral("<br>");
    }
    text += QStringLiteral("</p>");
    ui->label->setText(text);
}
