/*
 * Builds the widgets of an order-entry dialog in code: a left column with input rows, order
 * buttons, quantities and check boxes, and a right column with the market board. The setup
 * function creates the widgets as children of the dialog, keeps them in public members and places
 * them through small row helpers. The variant decides which optional widgets exist, and the
 * members of those left out stay null. No signals are connected and no combo box entries are added
 * here, so the form does nothing until other code fills and wires it.
 */
#include "equitydesk/entry/TZ_QOrderEntryForm.h"

#include "deskwidgets/market/TZQBiz_QMarketBoard.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The parent deletes the widget, so callers keep plain pointers. Qt matches the object name in
// findChild and in style sheet id selectors, so renaming a widget can break such a lookup without
// a compile error.
template <typename W>
W* named(QWidget* parent, const char* name)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The new layout has no parent until addLayout hands it to the column, which then owns it. The
// closing stretch takes the spare width and keeps the widgets packed at the left. Only third may
// be null.
QHBoxLayout* row(QVBoxLayout* column, QWidget* first, QWidget* second, QWidget* third = nullptr)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    line->addWidget(first);
    line->addWidget(second);
    if (third)
        line->addWidget(third);
    line->addStretch(1);
    column->addLayout(line);
    return line;
}

// The fixed size and spacing make the pairs line up under each other: 85 + 50 + 85 is 220 pixels.
QHBoxLayout* buttonPair(QVBoxLayout* column, QPushButton* left, QPushButton* right)
{
    for (QPushButton* button : {left, right})
        button->setFixedSize(85, 35);
    auto* line = new QHBoxLayout;
    line->setSpacing(50);
    line->addWidget(left);
    line->addWidget(right);
    line->addStretch(1);
    column->addLayout(line);
    return line;
}

} // namespace

// Call it once per dialog: a widget takes only one top-level layout, and a second run would also
// point the members at a second set of widgets.
void TZ_QOrderEntryForm::setupUi(QWidget* dialog, Variant variant)
{
    const bool quick = variant == QuickOrder;
    dialog->setObjectName(quick ? QStringLiteral("TZDialog_NormalTrade") : QStringLiteral("TZDialog_SweepPos"));
    dialog->resize(500, 448);
    // Minimum and maximum width are both 500, so only the height can change, from 400 upwards.
    dialog->setMinimumSize(500, 400);
    dialog->setMaximumWidth(500);
    dialog->setWindowTitle(QStringLiteral("Form"));

    auto* outer = new QHBoxLayout(dialog);
    outer->setObjectName(QStringLiteral("horizontalLayout_15"));
    outer->setSpacing(0);
    outer->setContentsMargins(10, 1, 10, 1);
    auto* left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout_4"));
    left->setSpacing(5);
    auto* right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout_3"));
    right->setSpacing(0);
    // Only the left column has a stretch factor, so it gets the width the board leaves: 500 less
    // 20 for the margins and 210 for the board is 270.
    outer->addLayout(left, 1);
    outer->addLayout(right);

    label = named<QLabel>(dialog, "label");
    label->setFixedHeight(22);
    left->addWidget(label);
    btnEtfListInfo = named<QPushButton>(dialog, "btnEtfListInfo");
    btnEtfListInfo->setFixedHeight(22);
    btnEtfListInfo->setText(QStringLiteral("查看ETF清单"));
    btnEtfListInfo->setCursor(Qt::PointingHandCursor);
    // its line is there whether it shows or not: an ETF code must not move the boxes below
    // while the user types on into them
    QSizePolicy keepsItsLine = btnEtfListInfo->sizePolicy();
    keepsItsLine.setRetainSizeWhenHidden(true);
    // sizePolicy() returned a copy, so the changed policy has to be set back to take effect.
    btnEtfListInfo->setSizePolicy(keepsItsLine);
    // Without the alignment the button would be stretched over the whole column.
    left->addWidget(btnEtfListInfo, 0, Qt::AlignLeft);

    labelFundAccount = named<QLabel>(dialog, "labelFundAccount");
    labelFundAccount->setText(QStringLiteral("资金账号："));
    labelFundAccountValue = named<QLabel>(dialog, "labelFundAccountValue");
    labelFundAccountValue->setFixedSize(100, 25);
    row(left, labelFundAccount, labelFundAccountValue);

    labelStockCode = named<QLabel>(dialog, "labelStockCode");
    labelStockCode->setText(QStringLiteral("证券代码："));
    editStockCode = named<QLineEdit>(dialog, "editStockCode");
    editStockCode->setFixedSize(100, 25);
    editStockCode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editStockCode->setMaxLength(6);
    labelStockName = named<QLabel>(dialog, "labelStockName");
    labelStockName->setFixedHeight(25);
    row(left, labelStockCode, editStockCode, labelStockName);

    labelPriceType = named<QLabel>(dialog, "labelPriceType");
    labelPriceType->setText(QStringLiteral("价格方式："));
    cmbPriceType = named<QComboBox>(dialog, "cmbPriceType");
    cmbPriceType->setFixedSize(130, 25);
    row(left, labelPriceType, cmbPriceType);

    labelEntrustPrice = named<QLabel>(dialog, "labelEntrustPrice");
    labelEntrustPrice->setText(QStringLiteral("委托价格："));
    dSpinEntrustPrice = named<QDoubleSpinBox>(dialog, "dSpinEntrustPrice");
    dSpinEntrustPrice->setFixedSize(100, 25);
    dSpinEntrustPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dSpinEntrustPrice->setMinimum(0);
    // The default maximum of the box is 99.99, too low for many prices. The range goes beyond the
    // highest price the order path sends when it caps: 12000.00 can be typed here and goes out as
    // 9999.99.
    dSpinEntrustPrice->setMaximum(quick ? 1000000 : 999999.99);
    dSpinEntrustPrice->setSingleStep(0.01);
    dSpinEntrustPrice->setDecimals(2);
    cmbFloatType = named<QComboBox>(dialog, "cmbFloatType");
    cmbFloatType->setFixedSize(75, 25);
    row(left, labelEntrustPrice, dSpinEntrustPrice, cmbFloatType);

    labelEntrustAmount = named<QLabel>(dialog, "labelEntrustAmount");
    labelEntrustAmount->setText(QStringLiteral("委托数量："));
    iSpinEntrustAmount = named<QSpinBox>(dialog, "iSpinEntrustAmount");
    iSpinEntrustAmount->setFixedSize(100, 25);
    iSpinEntrustAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Needed because a spin box otherwise stops at 99. The value still fits the int that QSpinBox
    // works with.
    iSpinEntrustAmount->setMaximum(999999999);
    iSpinEntrustAmount->setSingleStep(100);
    row(left, labelEntrustAmount, iSpinEntrustAmount);

    btnBuy = named<QPushButton>(dialog, "btnBuy");
    btnBuy->setText(QStringLiteral("买入"));
    btnSell = named<QPushButton>(dialog, "btnSell");
    btnSell->setText(QStringLiteral("卖出"));
    buttonPair(left, btnBuy, btnSell);
    // In the sweep form btnPurchase and btnRedeem stay null, so code shared by both forms must
    // test them before use.
    if (quick) {
        btnPurchase = named<QPushButton>(dialog, "btnPurchase");
        btnPurchase->setText(QStringLiteral("申购"));
        btnRedeem = named<QPushButton>(dialog, "btnRedeem");
        btnRedeem->setText(QStringLiteral("赎回"));
        buttonPair(left, btnPurchase, btnRedeem);
    }

    btnCanBuy = named<QPushButton>(dialog, "btnCanBuy");
    btnCanBuy->setText(QStringLiteral("可买：-"));
    btnCanSell = named<QPushButton>(dialog, "btnCanSell");
    btnCanSell->setText(QStringLiteral("可卖：-"));
    btnHold = named<QPushButton>(dialog, "btnHold");
    btnHold->setText(QStringLiteral("持仓：-"));
    labelHoldCostValue = named<QLabel>(dialog, "labelHoldCostValue");
    labelHoldCostValue->setText(QStringLiteral("持仓成本价：-"));
    for (QPushButton* button : {btnCanBuy, btnCanSell, btnHold}) {
        button->setFixedHeight(25);
        button->setCursor(Qt::PointingHandCursor);
    }
    labelHoldCostValue->setFixedHeight(25);
    row(left, btnCanBuy, btnCanSell);
    row(left, btnHold, labelHoldCostValue);

    checkFastKey = named<QCheckBox>(dialog, "checkFastKey");
    checkFastKey->setText(QStringLiteral("快捷键"));
    // The text means "order without confirming": a checked box makes the order path skip the
    // confirmation, the opposite of what the member name suggests.
    checkOrderConfirm = named<QCheckBox>(dialog, "checkOrderConfirm");
    checkOrderConfirm->setText(QStringLiteral("下单不确认"));
    // Read after the send: when it is checked, the quantity box is emptied.
    checkOrderClear = named<QCheckBox>(dialog, "checkOrderClear");
    checkOrderClear->setText(QStringLiteral("下单后清空"));
    row(left, checkFastKey, checkOrderConfirm, checkOrderClear);
    if (!quick) {
        labelEntrustTip = named<QLabel>(dialog, "labelEntrustTip");
        labelEntrustTip->setText(QStringLiteral("点击盘口自动累加数量"));
        left->addWidget(labelEntrustTip);
    }
    // Takes the height left over, so the rows stay together at the top when the dialog grows.
    left->addStretch(1);

    widgetMarketBoard = named<TZQBiz_QMarketBoard>(dialog, "widgetMarketBoard");
    widgetMarketBoard->setFixedSize(210, 370);
    widgetMarketBoard->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    right->addWidget(widgetMarketBoard);
    right->addStretch(1);
}
