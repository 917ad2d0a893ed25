/*
 * Lets the user choose how one stock of a basket is priced and limited on one side, buy or sell.
 * The constructor builds the widgets and fills their lists; setItem then takes the row, the side
 * and the store, and refresh shows the stock's own set if it has one, else the set of the basket's
 * side. onOk turns the widgets back into one side block of m_result and ends the dialog with 1,
 * while cancelling ends it with 0 and leaves m_result alone. The store is only read here, so a
 * confirmed choice takes effect through whoever reads m_result.
 */
#include "fundbasket/basket/basketbuysellset.h"

#include "fundbasket/common/wheelfocusguard.h"

#include "fundbasket/common/constants.h"
#include "fundbasket/common/formparts.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/win32/CodePage.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The # selectors match widgets by object name, so labelStock, labelTip and setArea lose their
// look if they are renamed.
const char* const DialogStyleSheet =
    "QDialog{\nbackground:rgb(240,240,240);\n}\n#labelStock{\nfont-weight:bold;\n}\n"
    "#labelTip{\ncolor:red;\nbackground:transparent;\n}\n#setArea{\nborder:1px solid rgb(180,180,180);\n}";

const char* const DisabledFloatStyle = "background-color: rgb(197, 197, 197);";

} // namespace

// Pointers to the widgets that setupForm creates. Each widget has the dialog or setArea as its Qt
// parent and is deleted with it, so the destructor frees only this struct.
struct BasketBuySellSet::Form
{
    QLabel* labelStock = nullptr;
    QFrame* setArea = nullptr;
    QLabel* titleMode = nullptr;
    QComboBox* boxMode = nullptr;
    QLabel* titlePrice = nullptr;
    QComboBox* boxPriceType = nullptr;
    QDoubleSpinBox* boxPriceValue = nullptr;
    QComboBox* boxFloatType = nullptr;
    QLabel* titleCount = nullptr;
    QLabel* labelCount = nullptr;
    QCheckBox* checkBox_1 = nullptr;
    QCheckBox* checkBox_2 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* labelTip = nullptr;
};

BasketBuySellSet::BasketBuySellSet(QWidget* parent)
    : QDialog(parent)
    , ui(new Form)
{
    // Has to run first, because initControls uses the widget pointers that it fills.
    setupForm();
    std::memset(&m_item, 0, sizeof m_item);
    std::memset(&m_result, 0, sizeof m_result);
    initControls();
    WheelFocusGuard::install(this);
}

BasketBuySellSet::~BasketBuySellSet()
{
    delete ui;
}

void BasketBuySellSet::setupForm()
{
    setObjectName(QStringLiteral("BasketBuySellSet"));
    setFixedSize(346, 218);
    setWindowTitle(QStringLiteral("BasketBuySellSet"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setStyleSheet(QString::fromLatin1(DialogStyleSheet));

    auto* layout = namedPart(new QVBoxLayout(this), "verticalLayout");
    layout->setSpacing(6);
    // Only the bottom margin is changed, to 1; the other three are read back and keep the values
    // of the current style.
    int left = 0, top = 0, right = 0;
    layout->getContentsMargins(&left, &top, &right, nullptr);
    layout->setContentsMargins(left, top, right, 1);

    ui->labelStock = namedPart(new QLabel(QStringLiteral("证券代码  证券名称"), this), "labelStock");
    layout->addWidget(ui->labelStock);

    ui->setArea = namedPart(new QFrame(this), "setArea");
    ui->setArea->setFrameShape(QFrame::Box);
    auto* area = new QVBoxLayout(ui->setArea);
    area->setSpacing(10);
    area->setContentsMargins(6, 6, 6, 6);

    auto* modeRow = new QHBoxLayout;
    ui->titleMode = namedPart(new QLabel(QStringLiteral("价格方式："), ui->setArea), "titleMode");
    ui->titleMode->setMinimumWidth(60);
    ui->boxMode = namedPart(new QComboBox(ui->setArea), "boxMode");
    ui->boxMode->setFixedSize(75, 25);
    ui->boxMode->addItems({QStringLiteral("跟盘价"), QStringLiteral("指定限价")});
    modeRow->addWidget(ui->titleMode);
    modeRow->addWidget(ui->boxMode);
    modeRow->addStretch();
    area->addLayout(modeRow);

    auto* priceRow = new QHBoxLayout;
    ui->titlePrice = namedPart(new QLabel(QStringLiteral("委买价格："), ui->setArea), "titlePrice");
    ui->titlePrice->setMinimumWidth(60);
    ui->boxPriceType = namedPart(new QComboBox(ui->setArea), "boxPriceType");
    ui->boxPriceType->setMinimumSize(80, 25);
    ui->boxPriceType->setMaximumWidth(75);
    ui->boxPriceValue = namedPart(new QDoubleSpinBox(ui->setArea), "boxPriceValue");
    ui->boxPriceValue->setFixedWidth(75);
    ui->boxPriceValue->setRange(0, 999999.99);
    ui->boxPriceValue->setDecimals(2);
    ui->boxFloatType = namedPart(new QComboBox(ui->setArea), "boxFloatType");
    ui->boxFloatType->setFixedSize(75, 25);
    priceRow->addWidget(ui->titlePrice);
    priceRow->addWidget(ui->boxPriceType);
    priceRow->addWidget(ui->boxPriceValue);
    priceRow->addWidget(ui->boxFloatType);
    priceRow->addStretch();
    area->addLayout(priceRow);

    auto* countRow = new QHBoxLayout;
    ui->titleCount = namedPart(new QLabel(QStringLiteral("委买数量："), ui->setArea), "titleCount");
    ui->titleCount->setMinimumWidth(60);
    ui->labelCount = namedPart(new QLabel(QStringLiteral("200"), ui->setArea), "labelCount");
    ui->labelCount->setMinimumWidth(100);
    countRow->addWidget(ui->titleCount);
    countRow->addWidget(ui->labelCount);
    countRow->addStretch();
    area->addLayout(countRow);

    auto* flagRow = new QHBoxLayout;
    flagRow->setSpacing(20);
    ui->checkBox_1 = namedPart(new QCheckBox(QStringLiteral("按可用卖/使用库存"), ui->setArea), "checkBox_1");
    ui->checkBox_2 = namedPart(new QCheckBox(QStringLiteral("涨停不卖/跌停不买"), ui->setArea), "checkBox_2");
    flagRow->addWidget(ui->checkBox_1);
    flagRow->addWidget(ui->checkBox_2);
    flagRow->addStretch();
    area->addLayout(flagRow);
    layout->addWidget(ui->setArea);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(30);
    buttonRow->addStretch();
    ui->btnOk = namedPart(new QPushButton(QStringLiteral("确定"), this), "btnOk");
    ui->btnOk->setFixedSize(75, 23);
    ui->btnCancel = namedPart(new QPushButton(QStringLiteral("取消"), this), "btnCancel");
    ui->btnCancel->setFixedSize(75, 23);
    buttonRow->addWidget(ui->btnOk);
    buttonRow->addWidget(ui->btnCancel);
    layout->addLayout(buttonRow);

    ui->labelTip = namedPart(new QLabel(QStringLiteral("注：默认选项为跟随篮子统一设置价格"), this), "labelTip");
    layout->addWidget(ui->labelTip);
}

void BasketBuySellSet::initControls()
{
    ui->boxMode->setCurrentIndex(0);
    // Connected only now, so that the row change caused by adding the first mode cannot run
    // onModeChanged while the price and float lists are still empty.
    connect(ui->boxMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &BasketBuySellSet::onModeChanged);
    ui->boxPriceValue->setValue(0);
    // Matches mode row 0, where the price type list is shown in place of the typed price.
    ui->boxPriceValue->hide();
    // onOk converts the current row back with priceTypeOfRow, so the order of these names and that
    // lookup must agree. The same holds for the float names and floatTicksOfRow.
    fillNameBox(ui->boxPriceType, PriceTypeNames);
    ui->boxPriceType->setCurrentIndex(0);
    fillNameBox(ui->boxFloatType, FloatTypeNames);
    ui->boxFloatType->setCurrentText(QStringLiteral("不浮动"));
    connect(ui->btnOk, &QPushButton::clicked, this, &BasketBuySellSet::onOk);
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] { done(0); });
}

// Side 1 is buy and 2 is sell. The row is copied, while the store is used through its pointer and
// not deleted here, so it must still exist when refresh runs.
void BasketBuySellSet::setItem(const BasketListInfo& row, int side, UiDataManager* store)
{
    m_item = row;
    m_nSide = side;
    m_pStore = store;
    refresh();
}

// A type without a row shows as the first entry; passing a negative row on to the combo box would
// leave it blank.
int BasketBuySellSet::priceTypeToIndex(int priceType)
{
    const int row = rowOfPriceType(priceType);
    return row < 0 ? 0 : row;
}

int BasketBuySellSet::floatTicksToIndex(int floatTicks)
{
    const int row = rowOfFloatTicks(floatTicks);
    return row < 0 ? 0 : row;
}

void BasketBuySellSet::refresh()
{
    // Without a store the dialog keeps the texts and choices it already had.
    if (!m_pStore)
        return;
    // The length is bounded by the array, so a code that fills it without a closing zero is still
    // read correctly.
    const std::string code(m_item.code, strnlen(m_item.code, sizeof m_item.code));
    const StockTradeSet own = m_pStore->stockTradeSet(code);
    const std::map<int, BasketSideSet> sideSets = m_pStore->stockTradeSets();

    const bool buySide = m_nSide == 1;
    if (buySide) {
        setWindowTitle(QStringLiteral("买入设置"));
        ui->titlePrice->setText(QStringLiteral("委买价格："));
        ui->titleCount->setText(QStringLiteral("委买数量："));
        ui->labelCount->setText(QString::number(m_item.buyQty));
        ui->checkBox_1->setText(QStringLiteral("使用库存"));
        ui->checkBox_2->setText(QStringLiteral("跌停不买"));
    } else if (m_nSide == 2) {
        setWindowTitle(QStringLiteral("卖出设置"));
        ui->titlePrice->setText(QStringLiteral("委卖价格："));
        ui->titleCount->setText(QStringLiteral("委卖数量："));
        ui->labelCount->setText(QString::number(m_item.sellQty));
        ui->checkBox_1->setText(QStringLiteral("按可用卖"));
        ui->checkBox_2->setText(QStringLiteral("涨停不卖"));
    }
    ui->labelStock->setText(QStringLiteral("%1\t%2")
                                .arg(win32::fromGbk(m_item.code, sizeof m_item.code), 0, QLatin1Char(' '))
                                .arg(win32::fromGbk(m_item.name, sizeof m_item.name), 0, QLatin1Char(' ')));

    // A reference into the local copy own, valid until refresh returns. A side other than 1 reads
    // the sell half, just as onOk writes it.
    const StockTradeSideSet& ownSide = buySide ? own.buy : own.sell;
    const int priceFixed = buySide ? m_item.buyPriceFixed : m_item.sellPriceFixed;
    // The row decides whether the price is fixed, but the amount comes from the stock's own set,
    // in ten-thousandths: 123400 shows as 12.34.
    if (priceFixed == 1) {
        ui->boxMode->setCurrentIndex(1);
        ui->boxPriceValue->setValue(double(ownSide.price) / 10000.0);
    } else {
        ui->boxMode->setCurrentIndex(0);
    }
    // the mode box may not have changed its row, so the reset runs in any case
    onModeChanged(ui->boxMode->currentIndex());

    // The saved choices go in after onModeChanged, which puts both lists back to their defaults
    // and would otherwise wipe them. A stock's own set is taken whole and not mixed with the
    // basket's.
    if (ownSide.isSet) {
        ui->boxPriceType->setCurrentIndex(priceTypeToIndex(ownSide.priceType));
        ui->boxFloatType->setCurrentIndex(floatTicksToIndex(ownSide.floatTicks));
        ui->checkBox_1->setChecked(ownSide.useStock != 0);
        ui->checkBox_2->setChecked(ownSide.limitRule != 0);
        return;
    }
    // The side sets are keyed 0 for buy and 1 for sell, unlike m_nSide with its 1 and 2. If the
    // key is absent, basketSide stays zeroed: price type 0, no float ticks and both boxes
    // unchecked.
    const auto found = sideSets.find(buySide ? 0 : 1);
    BasketSideSet basketSide{};
    if (found != sideSets.end())
        basketSide = found->second;
    ui->boxPriceType->setCurrentIndex(priceTypeToIndex(basketSide.priceType));
    ui->boxFloatType->setCurrentIndex(floatTicksToIndex(basketSide.floatTicks));
    ui->checkBox_1->setChecked(basketSide.useStock != 0);
    ui->checkBox_2->setChecked(basketSide.limitRule != 0);
}

void BasketBuySellSet::onModeChanged(int mode)
{
    const bool follow = mode == 0;
    ui->boxPriceType->setVisible(follow);
    ui->boxPriceValue->setVisible(!follow);
    // With a fixed price the float list stays visible but grey and locked, in line with the 0
    // ticks that onOk then stores.
    ui->boxFloatType->setEnabled(follow);
    ui->boxFloatType->setStyleSheet(follow ? QString() : QString::fromLatin1(DisabledFloatStyle));
    // A change of mode drops the earlier price type and float. These lists are not editable, so
    // the text must equal an entry exactly, or the current row stays.
    ui->boxPriceType->setCurrentText(QStringLiteral("自动盘口"));
    ui->boxFloatType->setCurrentText(QStringLiteral("不浮动"));
}

void BasketBuySellSet::onOk()
{
    // Clearing first leaves the other side's block at zero with isSet 0, so only the edited side
    // counts as set. It also supplies the closing zero after the copied code, which is cut to one
    // byte less than the array.
    std::memset(&m_result, 0, sizeof m_result);
    std::strncpy(m_result.code, m_item.code, sizeof m_result.code - 1);

    StockTradeSideSet block{};
    // Marks the block as the stock's own choice, the flag by which refresh prefers it to the
    // basket's set.
    block.isSet = 1;
    if (ui->boxMode->currentIndex() == 0) {
        block.priceMode = 0;
        block.priceType = priceTypeOfRow(ui->boxPriceType->currentIndex());
        block.floatTicks = floatTicksOfRow(ui->boxFloatType->currentIndex());
        block.price = 0;
    } else {
        block.priceMode = 1;
        // No price type applies to a fixed price, and -1 keeps it apart from the type 0 of a
        // zeroed block.
        block.priceType = -1;
        block.floatTicks = 0;
        // rounded, not truncated: 2.30 x 10000 is 22999.999... in binary and must stay on the tick
        block.price = std::llround(ui->boxPriceValue->value() * 10000.0);
    }
    // Both check boxes count in either price mode.
    block.useStock = ui->checkBox_1->isChecked() ? 1 : 0;
    block.limitRule = ui->checkBox_2->isChecked() ? 1 : 0;
    if (m_nSide == 1)
        m_result.buy = block;
    else
        m_result.sell = block;
    // Comes last, because done ends the dialog and signals its result, and m_result must be
    // complete by then.
    done(1);
}
