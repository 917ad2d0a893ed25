/*
 * Builds a fixed-text notice with a single button that closes it; the dialog is the Qt parent of
 * its widgets and layout, so they go with it.
 */
#include "frame/level2/Level2PurchaseDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Level2PurchaseDialog::Level2PurchaseDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("Level2PurchaseDialog");
    setWindowTitle(QStringLiteral("购买Level2行情"));
    setStyleSheet("QDialog{background-color: white;} QLabel{font: 14px \"微软雅黑\"; color: #333333;}"
                  "QPushButton{font: 14px \"微软雅黑\"; border: 0; border-radius: 2px; min-width: 80px;"
                  " min-height: 28px; background-color: #3685ed; color: white;}");
    auto* text = new QLabel(QStringLiteral("Level2行情需开通会员后使用，请联系您的客户经理开通。"), this);
    // Without wrapping, the sentence would stay on one line and force the dialog wider than the
    // 360 set below.
    text->setWordWrap(true);
    auto* close = new QPushButton(QStringLiteral("知道了"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(text);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(360, 140);
}
