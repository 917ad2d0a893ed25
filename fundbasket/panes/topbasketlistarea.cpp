/*
 * Builds the basket pane in code and joins it to the workers. The controls of header and footer
 * write into m_basketSet and hand it on through sendBasketSet, while figures come back from the
 * market and trade workers by signals connected in setDataManager. Form holds the pointers to all
 * the parts, so setupForm has to run before the other setup methods, and setupTable before
 * setDataManager, which connects the model. On each resize the pane picks a wide or a narrow
 * arrangement by moving the same widgets between layouts. Trade buttons pass two checks before
 * their signal leaves the pane.
 */
#include "fundbasket/panes/topbasketlistarea.h"

#include "fundbasket/basket/basketbuysellset.h"
#include "fundbasket/basket/basketdelegate.h"
#include "fundbasket/basket/basketmodel.h"
#include "fundbasket/basket/basketview.h"
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/constants.h"
#include "fundbasket/common/formparts.h"
#include "fundbasket/common/promptbox.h"
#include "fundbasket/widgets/etfcombobox.h"
#include "fundbasket/widgets/etfcombomodel.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "viewkit/table/BaseHeaderView.h"
#include "viewkit/table/BaseTableProxy.h"
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The selectors go by object name and class name. The names given in setupForm must stay the same
// as here, or a button silently loses its colours.
const char* const PaneStyleSheet =
    "QPushButton#btnBuyBasket,#btnSellBasket,#btnApplyEtf,#btnRedeemBasket,#btnBuyAndPurchaseBasket,"
    "#btnRansomAndSellBasket{ color: #FFFFFF; border-radius: 2px; font-size:15px;  min-width:2.5em; "
    "min-height:2em; padding:5px; }\n"
    "QPushButton#btnBuyBasket{ background-color: #F55260; }\n"
    "QPushButton#btnSellBasket{ background-color: #0BBF9B; }\n"
    "QPushButton#btnApplyEtf,#btnRedeemBasket{ background-color: #3685ED; }\n"
    "QPushButton#btnBuyAndPurchaseBasket,#btnRansomAndSellBasket{ background-color: #FDA946; }\n"
    "QPushButton#btnAdd{ background-color: #D7E7FB; color: #3685ED; border: none; padding: 0px; "
    "font: 28px \"黑体\"; border-radius: 2px; min-width: 1em; }\n"
    "QPushButton#btnEtfList{ background-color: #FFFFFF; color:#3685ED; border:none; padding:3; min-width: 2em; }\n"
    "QPushButton#btnSetting{ background-color: #FFFFFF; color:#3685ED; border:none; padding:3; min-width: 2em; }\n"
    "QLabel#footerPremiumArbitrage, QLabel#footerDiscountArbitrage{font-weight:bold;}\n"
    "BasketView{ border: 1px solid #C9D7E0; }\n"
    "EtfComboBox{ color: black; background-color: #FFFFFF; border: 1px solid #C9D7E0; padding: 2px; "
    "border-radius: 2px; }\n"
    "EtfComboBox:disabled{ background-color: rgb(160,160,160); }\n"
    "EtfComboBox:hover{ background-color: rgb(0,120,215); }\n"
    "EtfComboBox QLineEdit#edit{ border: none; margin: 0px; padding: 0px 3px; color: black; "
    "background-color: white; }\n"
    "EtfComboBox QLineEdit#edit:disabled{ color: rgb(160,160,160); }";

// Values this close to zero are written "0", so that no "-0.00" shows.
constexpr double NearZero = 0.0000001;

bool isNearZero(double value)
{
    return value > -NearZero && value < NearZero;
}

// An invalid value and a zero are kept apart: the first shows "-", the second "0". 1.23456 with
// four decimals gives "1.2346".
QString fixedText(const QVariant& value, int decimals)
{
    if (!value.isValid())
        return QStringLiteral("-");   // a figure the worker could not know
    const double number = value.toDouble();
    return isNearZero(number) ? QStringLiteral("0") : QString::number(number, 'f', decimals);
}

QString countText(const QVariant& value)
{
    return QString::number(value.toULongLong());
}

// Divides by 10,000 and adds the unit: 1234567 becomes "123.46万". Zero is written without a unit,
// and so is an invalid value, which converts to 0.
QString wanText(const QVariant& value)
{
    const double number = value.toDouble();
    return isNearZero(number) ? QStringLiteral("0") : QString::number(number / 10000.0, 'f', 2) + QStringLiteral("万");
}

// Red for a gain, green for a loss. The bounds are those of isNearZero, so a figure shown as "0"
// is black, and so is an unknown one, which converts to 0.
QString arbitrageStyle(double value)
{
    if (value > NearZero)
        return QStringLiteral("color:rgb(255,0,30)");
    if (value < -NearZero)
        return QStringLiteral("color:rgb(0,128,0)");
    return QStringLiteral("color:black");
}

// Setting a style sheet restyles the label even when it is the same one; the footer gets its
// figures with every market update, and the sign of an estimate seldom changes.
void setArbitrageStyle(QLabel* label, double value)
{
    const QString style = arbitrageStyle(value);
    if (label->styleSheet() != style)
        label->setStyleSheet(style);
}

// A negative spacing leaves the layout at its default; several rows pass -1 for that.
QHBoxLayout* namedRow(const char* name, int spacing)
{
    auto* row = namedPart(new QHBoxLayout, name);
    if (spacing >= 0)
        row->setSpacing(spacing);
    return row;
}

QFrame* sunkenLine(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* line = namedPart(new QFrame(parent), name);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Plain pointers without ownership: the widgets and layouts belong to their Qt parents, so
// deleting the Form deletes none of them. They are null until setupForm has filled them.
struct TopBasketListArea::Form
{
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollContents = nullptr;

    EtfComboBox* headerEtfBox = nullptr;
    QCheckBox* headerLockBox = nullptr;
    QComboBox* headerUnitBox = nullptr;
    QCheckBox* headerUseStoreBox = nullptr;
    QCheckBox* headerUsableBox = nullptr;
    QCheckBox* headerLimitDownBox = nullptr;
    QCheckBox* headerLimitUpBox = nullptr;
    QPushButton* btnEtfList = nullptr;
    QPushButton* btnSetting = nullptr;
    QPushButton* btnAdd = nullptr;

    QCheckBox* filterAllBox = nullptr;
    QCheckBox* filterBuyLessBox = nullptr;
    QCheckBox* filterCashBox = nullptr;
    QCheckBox* filterUseStoreBox = nullptr;
    QCheckBox* filterSellLessBox = nullptr;
    QCheckBox* filterHoldStockBox = nullptr;

    QLabel* showFundAccount = nullptr;
    QLabel* showUsableFund = nullptr;
    QLabel* showSecurityValue = nullptr;
    QLabel* showTotalFund = nullptr;
    QLabel* showSuspendValue = nullptr;
    QLabel* showLimitUpValue = nullptr;
    QLabel* showLimitDownValue = nullptr;

    BasketView* basketTable = nullptr;
    BasketModel* basketModel = nullptr;

    QComboBox* footerBuyPriceType = nullptr;
    QComboBox* footerBuyFloatType = nullptr;
    QLabel* footerBuyType = nullptr;
    QLabel* footerBuyValue = nullptr;
    QLabel* footerBuyBasketPrice = nullptr;
    QLabel* footerBuy1Price = nullptr;
    QPushButton* btnBuyBasket = nullptr;
    QPushButton* btnApplyEtf = nullptr;
    QPushButton* btnBuyAndPurchaseBasket = nullptr;
    QLabel* footerPremiumArbitrage = nullptr;

    QLabel* footerCurrentPrice = nullptr;
    QLabel* footerIOPV = nullptr;
    QLabel* footerDIOPV = nullptr;

    QComboBox* groupRoundBox = nullptr;
    QRadioButton* groupSellAll = nullptr;
    QRadioButton* groupSell12 = nullptr;
    QRadioButton* groupSell13 = nullptr;
    QComboBox* footerSellPriceType = nullptr;
    QComboBox* footerSellFloatType = nullptr;
    QLabel* footerSellType = nullptr;
    QLabel* footerSellValue = nullptr;
    QLabel* footerSellBasketPrice = nullptr;
    QLabel* footerSell1Price = nullptr;
    QPushButton* btnSellBasket = nullptr;
    QPushButton* btnRedeemBasket = nullptr;
    QPushButton* btnRansomAndSellBasket = nullptr;
    QLabel* footerDiscountArbitrage = nullptr;

    // what the narrow arrangement moves
    QGridLayout* upper = nullptr;
    QHBoxLayout* windowButtons = nullptr;
    QHBoxLayout* settingsRow = nullptr;
    QHBoxLayout* filtersRow = nullptr;
    QHBoxLayout* fundBar = nullptr;
    QHBoxLayout* fundBar2 = nullptr;   // the second line of the fund bar (narrow)
    QHBoxLayout* thirdRow = nullptr;   // narrow: the limit switches and the window buttons
    // Kept in the order they have on screen; arrange picks by position which pairs change lines.
    std::vector<QLayout*> fundPairs;
    QGridLayout* footer = nullptr;
    QLayout* sellShare = nullptr;
    QLayout* sellPrice = nullptr;
    QLayout* sellCounts = nullptr;
    QLayout* sellPrices = nullptr;
    QLayout* sellButtons = nullptr;
    QFrame* sellLine = nullptr;
    QFrame* pricesLine = nullptr;
    QGridLayout* etfPrices = nullptr;
    QLabel* priceCaptions[3] = {};
};

// setupForm comes first because the others connect and fill the widgets it creates. The settings
// row is set up before the table, so no basket model exists yet while the filter boxes get their
// first state.
TopBasketListArea::TopBasketListArea(QWidget* parent)
    : QWidget(parent)
    , ui(new Form)
{
    setupForm();
    // A subclass of QWidget needs this attribute for a style sheet to paint its background.
    setAttribute(Qt::WA_StyledBackground);
    setupSettingsRow();
    setupFooter();
    setupTable();
}

TopBasketListArea::~TopBasketListArea()
{
    delete ui;
}

BasketView* TopBasketListArea::basketTable() const
{
    return ui->basketTable;
}

// Gives the height the pane needs to show that many basket rows without scrolling up and down.
// With a frame of 1, a header of 28, rows of 24 and a scroll bar of 17, ten rows take 2 + 28 + 240
// + 17 = 287 for the table.
int TopBasketListArea::heightForBasketRows(int rows) const
{
    BasketView* table = ui->basketTable;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int tableHeight = 2 * table->frameWidth() + table->horizontalHeader()->minimumHeight()
                            + rows * table->verticalHeader()->defaultSectionSize() + scrollBar;
    // What lies around the table is the least height of the whole contents less the table's own
    // least height.
    const int around = ui->scrollContents->minimumSizeHint().height() - table->minimumSizeHint().height();
    // A second scroll bar is added here: the table has one under its rows, and the scroll area may
    // need one of its own.
    return around + tableHeight + 2 * ui->scrollArea->frameWidth() + scrollBar;
}

BasketModel* TopBasketListArea::basketModel() const
{
    return ui->basketModel;
}

EtfComboBox* TopBasketListArea::etfBox() const
{
    return ui->headerEtfBox;
}

// Creates each part once, in the wide arrangement. The grid cells, margins and spacings used here
// for movable parts are repeated in arrange for the way back from narrow to wide, so a change here
// has to be made there as well.
void TopBasketListArea::setupForm()
{
    setObjectName(QStringLiteral("TopBasketListArea"));
    resize(1233, 762);
    setWindowTitle(QStringLiteral("TopBasketListArea"));
    setStyleSheet(QString::fromUtf8(PaneStyleSheet));

    auto* outer = namedPart(new QGridLayout(this), "gridLayout_3");
    outer->setContentsMargins(0, 0, 0, 0);
    ui->scrollArea = namedPart(new QScrollArea(this), "scrollArea");
    // The contents follow the size of the area but are not pressed below their least size; from
    // there on the area scrolls. That least size is what resizeEvent measures.
    ui->scrollArea->setWidgetResizable(true);
    ui->scrollContents = namedPart(new QWidget, "scrollContents");
    ui->scrollContents->setGeometry(0, 0, 1231, 760);
    auto* contentsGrid = namedPart(new QGridLayout(ui->scrollContents), "gridLayout_2");
    contentsGrid->setContentsMargins(0, 0, 0, 0);
    auto* column = namedPart(new QVBoxLayout, "verticalLayout");
    column->setSpacing(0);
    QWidget* const pane = ui->scrollContents;

    // settings row, filter boxes and fund bar
    auto* upper = namedPart(new QGridLayout, "gridLayout_1");
    // Without spacing, the rows that stay empty in the wide form, the third row and the second
    // fund line, take no height.
    upper->setVerticalSpacing(0);
    // slim margins above and below leave the basket its rows on a 768-line screen
    upper->setContentsMargins(9, 4, 9, 4);

    auto* settings = namedRow("horizontalLayout", 30);
    settings->setContentsMargins(-1, 0, -1, -1);
    auto* etfGroup = namedRow("horizontalLayout_6", 3);
    ui->headerEtfBox = namedPart(new EtfComboBox(pane), "headerEtfBox");
    ui->headerEtfBox->setMinimumWidth(130);
    // The line edit inside the box is a widget with a context menu of its own, so the policy is
    // set on both.
    ui->headerEtfBox->setContextMenuPolicy(Qt::NoContextMenu);
    ui->headerEtfBox->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    ui->headerLockBox = namedPart(new QCheckBox(QStringLiteral("锁定"), pane), "headerLockBox");
    etfGroup->addWidget(ui->headerEtfBox);
    etfGroup->addWidget(ui->headerLockBox);
    settings->addLayout(etfGroup);
    auto* unitGroup = namedRow("horizontalLayout_13", 3);
    unitGroup->addWidget(namedPart(new QLabel(QStringLiteral("单位"), pane), "label_13"));
    ui->headerUnitBox = namedPart(new QComboBox(pane), "headerUnitBox");
    ui->headerUnitBox->setContextMenuPolicy(Qt::NoContextMenu);
    unitGroup->addWidget(ui->headerUnitBox);
    settings->addLayout(unitGroup);
    ui->headerUseStoreBox = namedPart(new QCheckBox(QStringLiteral("使用库存"), pane), "headerUseStoreBox");
    ui->headerUsableBox = namedPart(new QCheckBox(QStringLiteral("按可用卖"), pane), "headerUsableBox");
    // Ticked before any connection exists, so nothing is sent for it. The starting value of
    // sellByUsable in m_basketSet has to agree with this tick.
    ui->headerUsableBox->setChecked(true);
    ui->headerLimitDownBox = namedPart(new QCheckBox(QStringLiteral("跌停不买"), pane), "headerLimitDownBox");
    ui->headerLimitUpBox = namedPart(new QCheckBox(QStringLiteral("涨停不卖"), pane), "headerLimitUpBox");
    for (QCheckBox* box : {ui->headerUseStoreBox, ui->headerUsableBox, ui->headerLimitDownBox, ui->headerLimitUpBox})
        settings->addWidget(box);
    upper->addLayout(settings, 0, 0);
    ui->upper = upper;
    ui->settingsRow = settings;

    auto* buttons = namedRow("horizontalLayout_4", 10);
    // A margin of -1 leaves that side at its default.
    buttons->setContentsMargins(0, -1, -1, 15);
    buttons->addStretch();
    ui->btnEtfList = namedPart(new QPushButton(QStringLiteral("ETF清单"), pane), "btnEtfList");
    ui->btnSetting = namedPart(new QPushButton(QStringLiteral("设置"), pane), "btnSetting");
    ui->btnAdd = namedPart(new QPushButton(QStringLiteral("+"), pane), "btnAdd");
    buttons->addWidget(ui->btnEtfList);
    buttons->addWidget(ui->btnSetting);
    buttons->addWidget(ui->btnAdd);
    // Spans the settings row and the filter row in the second column.
    upper->addLayout(buttons, 0, 1, 2, 1);
    ui->windowButtons = buttons;

    auto* filters = namedRow("horizontalLayout_3", 30);
    filters->setContentsMargins(-1, 6, -1, 6);
    filters->addStretch();
    ui->filterAllBox = namedPart(new QCheckBox(QStringLiteral("全部"), pane), "filterAllBox");
    ui->filterBuyLessBox = namedPart(new QCheckBox(QStringLiteral("买盘不足"), pane), "filterBuyLessBox");
    ui->filterCashBox = namedPart(new QCheckBox(QStringLiteral("现金替代"), pane), "filterCashBox");
    ui->filterUseStoreBox = namedPart(new QCheckBox(QStringLiteral("使用库存"), pane), "filterUseStoreBox");
    ui->filterSellLessBox = namedPart(new QCheckBox(QStringLiteral("卖盘不足"), pane), "filterSellLessBox");
    ui->filterHoldStockBox = namedPart(new QCheckBox(QStringLiteral("保留股票"), pane), "filterHoldStockBox");
    for (QCheckBox* box : {ui->filterAllBox, ui->filterBuyLessBox, ui->filterCashBox, ui->filterUseStoreBox,
                           ui->filterSellLessBox, ui->filterHoldStockBox})
        filters->addWidget(box);
    upper->addLayout(filters, 1, 0);
    ui->filtersRow = filters;
    ui->thirdRow = namedRow("horizontalLayout_3b", 8);
    upper->addLayout(ui->thirdRow, 2, 0, 1, 2);
    upper->addWidget(sunkenLine(pane, "line", QFrame::HLine), 3, 0, 1, 2);

    auto* fundBar = namedRow("horizontalLayout_2", 20);
    fundBar->setContentsMargins(-1, 6, -1, -1);
    // Each entry names a caption and a value label and points at the Form field that receives the
    // value label. The order is the order on screen, and arrange relies on it: the first three
    // pairs stay on the first line, the rest move when the pane is narrow.
    const struct
    {
        const char* captionName;
        const char* caption;
        QLabel** value;
        const char* valueName;
    } fundPairs[] = {
        {"labelFundAccount", "资金账号：", &ui->showFundAccount, "showFundAccount"},
        {"label_3", "可用资金：", &ui->showUsableFund, "showUsableFund"},
        {"label_12", "证券市值：", &ui->showSecurityValue, "showSecurityValue"},
        {"label_10", "总资产：", &ui->showTotalFund, "showTotalFund"},
        {"label_8", "停盘市值：", &ui->showSuspendValue, "showSuspendValue"},
        {"label_6", "涨停市值：", &ui->showLimitUpValue, "showLimitUpValue"},
        {"label_4", "跌停市值：", &ui->showLimitDownValue, "showLimitDownValue"},
    };
    for (const auto& pair : fundPairs) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(namedPart(new QLabel(QString::fromUtf8(pair.caption), pane), pair.captionName));
        *pair.value = namedPart(new QLabel(QStringLiteral("0.00"), pane), pair.valueName);
        row->addWidget(*pair.value);
        fundBar->addLayout(row);
        ui->fundPairs.push_back(row);
    }
    ui->showFundAccount->clear();   // no account before the trade worker names it
    // The stretch must stay the last item, because arrange inserts returning pairs just before the
    // end. The same holds for fundBar2.
    fundBar->addStretch();
    upper->addLayout(fundBar, 4, 0, 1, 2);
    ui->fundBar = fundBar;
    ui->fundBar2 = namedRow("horizontalLayout_2b", 20);
    ui->fundBar2->addStretch();
    upper->addLayout(ui->fundBar2, 5, 0, 1, 2);
    column->addLayout(upper);

    ui->basketTable = namedPart(new BasketView(pane), "basketTable");
    // The table alone has a stretch factor, so it takes the spare height, and the rows above and
    // the footer keep theirs.
    column->addWidget(ui->basketTable, 1);

    // footer: buy side, the ETF's prices, sell side
    auto* footer = namedPart(new QGridLayout, "gridLayout_4");
    footer->setHorizontalSpacing(10);
    footer->setVerticalSpacing(6);
    footer->setContentsMargins(9, 3, 9, 9);
    // Expanding spacers in the outermost columns keep the footer's halves together in the middle
    // of a wide pane.
    footer->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0, 4, 1);
    footer->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 8, 4, 1);

    auto* buyPrice = namedRow("horizontalLayout_8", -1);
    buyPrice->setContentsMargins(-1, 0, -1, -1);
    buyPrice->addWidget(namedPart(new QLabel(QStringLiteral("委买取价"), pane), "label_17"));
    ui->footerBuyPriceType = namedPart(new QComboBox(pane), "footerBuyPriceType");
    ui->footerBuyFloatType = namedPart(new QComboBox(pane), "footerBuyFloatType");
    buyPrice->addWidget(ui->footerBuyPriceType, 1);
    buyPrice->addWidget(ui->footerBuyFloatType, 1);
    footer->addLayout(buyPrice, 1, 1);
    auto* buyCounts = namedRow("horizontalLayout_9", -1);
    ui->footerBuyType = namedPart(new QLabel(QStringLiteral("品种"), pane), "footerBuyType");
    // A least width keeps the label beside it from moving when the count gains or loses a digit.
    ui->footerBuyType->setMinimumWidth(80);
    ui->footerBuyValue = namedPart(new QLabel(QStringLiteral("委托市值"), pane), "footerBuyValue");
    buyCounts->addWidget(ui->footerBuyType);
    buyCounts->addWidget(ui->footerBuyValue);
    footer->addLayout(buyCounts, 2, 1);
    auto* buyPrices = namedRow("horizontalLayout_22", 12);
    ui->footerBuyBasketPrice = namedPart(new QLabel(QStringLiteral("篮子买入价：0.0000"), pane), "footerBuyBasketPrice");
    ui->footerBuy1Price = namedPart(new QLabel(QStringLiteral("ETF买一价：0.000"), pane), "footerBuy1Price");
    buyPrices->addWidget(ui->footerBuyBasketPrice);
    buyPrices->addWidget(ui->footerBuy1Price);
    footer->addLayout(buyPrices, 3, 1);

    auto* buyButtons = namedRow("horizontalLayout_20", -1);
    ui->btnBuyBasket = namedPart(new QPushButton(QStringLiteral("买入\n篮子"), pane), "btnBuyBasket");
    ui->btnApplyEtf = namedPart(new QPushButton(QStringLiteral("申购\nETF"), pane), "btnApplyEtf");
    ui->btnBuyAndPurchaseBasket = namedPart(new QPushButton(QStringLiteral("买+申"), pane), "btnBuyAndPurchaseBasket");
    buyButtons->addWidget(ui->btnBuyBasket);
    buyButtons->addWidget(ui->btnApplyEtf);
    buyButtons->addWidget(ui->btnBuyAndPurchaseBasket);
    // The buttons stand beside two text rows, which leaves the fourth row of their column for the
    // estimate.
    footer->addLayout(buyButtons, 1, 2, 2, 1);
    ui->footerPremiumArbitrage = namedPart(new QLabel(QStringLiteral("预估溢价"), pane), "footerPremiumArbitrage");
    ui->footerPremiumArbitrage->setAlignment(Qt::AlignCenter);
    footer->addWidget(ui->footerPremiumArbitrage, 3, 2);
    ui->pricesLine = sunkenLine(pane, "line_2", QFrame::VLine);
    footer->addWidget(ui->pricesLine, 0, 3, 4, 1);

    auto* etfPrices = namedPart(new QGridLayout, "gridLayout");
    const Qt::Alignment valueAlignment = Qt::AlignRight | Qt::AlignVCenter;
    ui->priceCaptions[0] = namedPart(new QLabel(QStringLiteral("现价："), pane), "label");
    ui->priceCaptions[1] = namedPart(new QLabel(QStringLiteral("IOPV："), pane), "label_2");
    ui->priceCaptions[2] = namedPart(new QLabel(QStringLiteral("DIOPV："), pane), "label_5");
    for (int i = 0; i < 3; ++i)
        etfPrices->addWidget(ui->priceCaptions[i], i, 0);
    ui->etfPrices = etfPrices;
    ui->footerCurrentPrice = namedPart(new QLabel(QStringLiteral("0.0000"), pane), "footerCurrentPrice");
    ui->footerIOPV = namedPart(new QLabel(pane), "footerIOPV");
    ui->footerDIOPV = namedPart(new QLabel(pane), "footerDIOPV");
    int priceRow = 0;
    // Fills the second column from the top in the order of the captions, so each value stands
    // beside its own caption.
    for (QLabel* value : {ui->footerCurrentPrice, ui->footerIOPV, ui->footerDIOPV}) {
        value->setAlignment(valueAlignment);
        etfPrices->addWidget(value, priceRow++, 1);
    }
    footer->addLayout(etfPrices, 0, 4, 4, 1);
    ui->sellLine = sunkenLine(pane, "line_3", QFrame::VLine);
    footer->addWidget(ui->sellLine, 0, 5, 4, 1);
    ui->footer = footer;

    auto* share = namedRow("horizontalLayout_7", -1);
    share->addWidget(namedPart(new QLabel(QStringLiteral("委卖仓位"), pane), "label_25"));
    ui->groupRoundBox = namedPart(new QComboBox(pane), "groupRoundBox");
    // Radio buttons with the same parent exclude one another, which makes these three one group
    // without a QButtonGroup. Another radio button created on the same parent would join it.
    ui->groupSellAll = namedPart(new QRadioButton(QStringLiteral("全部"), pane), "groupSellAll");
    ui->groupSell12 = namedPart(new QRadioButton(QStringLiteral("1/2"), pane), "groupSell12");
    ui->groupSell13 = namedPart(new QRadioButton(QStringLiteral("1/3"), pane), "groupSell13");
    share->addWidget(ui->groupRoundBox);
    share->addWidget(ui->groupSellAll);
    share->addWidget(ui->groupSell12);
    share->addWidget(ui->groupSell13);
    share->addStretch();
    footer->addLayout(share, 0, 6, 1, 2);
    ui->sellShare = share;

    auto* sellPrice = namedRow("horizontalLayout_10", -1);
    sellPrice->addWidget(namedPart(new QLabel(QStringLiteral("委卖取价"), pane), "label_23"));
    ui->footerSellPriceType = namedPart(new QComboBox(pane), "footerSellPriceType");
    ui->footerSellFloatType = namedPart(new QComboBox(pane), "footerSellFloatType");
    sellPrice->addWidget(ui->footerSellPriceType, 1);
    sellPrice->addWidget(ui->footerSellFloatType, 1);
    footer->addLayout(sellPrice, 1, 6);
    ui->sellPrice = sellPrice;
    auto* sellCounts = namedRow("horizontalLayout_11", -1);
    ui->footerSellType = namedPart(new QLabel(QStringLiteral("品种"), pane), "footerSellType");
    ui->footerSellValue = namedPart(new QLabel(QStringLiteral("委托市值"), pane), "footerSellValue");
    sellCounts->addWidget(ui->footerSellType);
    sellCounts->addWidget(ui->footerSellValue);
    footer->addLayout(sellCounts, 2, 6);
    ui->sellCounts = sellCounts;
    auto* sellPrices = namedRow("horizontalLayout_23", 12);
    ui->footerSellBasketPrice = namedPart(new QLabel(QStringLiteral("篮子卖出价：0.0000"), pane), "footerSellBasketPrice");
    ui->footerSell1Price = namedPart(new QLabel(QStringLiteral("ETF卖一价：0.000"), pane), "footerSell1Price");
    sellPrices->addWidget(ui->footerSellBasketPrice);
    sellPrices->addWidget(ui->footerSell1Price);
    footer->addLayout(sellPrices, 3, 6);
    ui->sellPrices = sellPrices;

    auto* sellButtons = namedRow("horizontalLayout_21", -1);
    ui->btnSellBasket = namedPart(new QPushButton(QStringLiteral("卖出\n篮子"), pane), "btnSellBasket");
    ui->btnRedeemBasket = namedPart(new QPushButton(QStringLiteral("赎回\nETF"), pane), "btnRedeemBasket");
    ui->btnRansomAndSellBasket = namedPart(new QPushButton(QStringLiteral("赎+卖"), pane), "btnRansomAndSellBasket");
    sellButtons->addWidget(ui->btnSellBasket);
    sellButtons->addWidget(ui->btnRedeemBasket);
    sellButtons->addWidget(ui->btnRansomAndSellBasket);
    footer->addLayout(sellButtons, 1, 7, 2, 1);
    ui->sellButtons = sellButtons;
    ui->footerDiscountArbitrage = namedPart(new QLabel(QStringLiteral("预估折价"), pane), "footerDiscountArbitrage");
    ui->footerDiscountArbitrage->setAlignment(Qt::AlignCenter);
    footer->addWidget(ui->footerDiscountArbitrage, 3, 7);
    column->addLayout(footer);

    contentsGrid->addLayout(column, 0, 0);
    // The scroll area takes ownership of the contents. They are handed over once their layout is
    // complete.
    ui->scrollArea->setWidget(ui->scrollContents);
    outer->addWidget(ui->scrollArea, 0, 0);
}

// The narrow width is measured in the first resizeEvent; before that the result does not describe
// the form.
int TopBasketListArea::narrowWidth() const
{
    return m_nNarrowWidth + 2 * ui->scrollArea->frameWidth();
}

// Chooses the form by the width alone. Both least widths are measured once and then stay fixed, so
// switching forms cannot change the limit and make the pane flip back and forth.
void TopBasketListArea::resizeEvent(QResizeEvent* event)
{
    if (m_nWideWidth == 0) {
        // the least widths of both forms, measured once as they are built
        m_nWideWidth = ui->scrollContents->minimumSizeHint().width();
        arrange(true);
        m_nNarrowWidth = ui->scrollContents->minimumSizeHint().width();
        arrange(false);
    }
    // With a wide width of 1200 and a frame of 1, a pane of 1202 has room for 1200 and stays wide;
    // at 1201 there is room for 1199 and it turns narrow.
    const int room = event->size().width() - 2 * ui->scrollArea->frameWidth();
    arrange(room < m_nWideWidth);
    QWidget::resizeEvent(event);
}

// Moves the existing parts between layouts instead of building them anew, so texts, ticks and
// connections survive. Each part is taken out of the place it has in the other form, so the early
// return is needed: without it a second call with the same form would look for parts where they
// are not.
void TopBasketListArea::arrange(bool narrow)
{
    if (narrow == m_bNarrow)
        return;
    m_bNarrow = narrow;
    Form& f = *ui;
    // the window buttons: beside the two upper rows, or after the filter boxes
    const auto detach = [](QLayout* from, QLayout* item) {
        from->removeItem(item);
        item->setParent(nullptr);   // a layout is added again only without a parent
    };
    detach(narrow ? static_cast<QLayout*>(f.upper) : f.thirdRow, f.windowButtons);
    // narrow: the limit switches and the window buttons take a line of their own
    for (QWidget* box : {static_cast<QWidget*>(f.headerLimitDownBox), static_cast<QWidget*>(f.headerLimitUpBox)}) {
        (narrow ? f.settingsRow : f.thirdRow)->removeWidget(box);
        if (narrow)
            f.thirdRow->addWidget(box);
        else
            f.settingsRow->addWidget(box);
    }
    // Added after the limit switches, so the buttons stand to their right on the shared line. The
    // wide cell is the one setupForm uses.
    if (narrow)
        f.thirdRow->addLayout(f.windowButtons);
    else
        f.upper->addLayout(f.windowButtons, 0, 1, 2, 1);
    // The wide values, a bottom margin of 15 here and a spacing of 30 below, are those of
    // setupForm.
    f.windowButtons->setContentsMargins(0, narrow ? 0 : -1, -1, narrow ? 0 : 15);
    const int spacing = narrow ? 8 : 30;
    f.settingsRow->setSpacing(spacing);
    f.filtersRow->setSpacing(spacing);
    // the fund bar: the last three pairs on a line of their own
    for (std::size_t i = 3; i < f.fundPairs.size(); ++i) {
        // With seven pairs, indexes 0 to 2 stay on the first line and 3 to 6 move. They are taken
        // in rising order and each goes in just before the stretch, so their order on screen is
        // the same after a move in either direction.
        QLayout* pair = f.fundPairs[i];
        detach(narrow ? f.fundBar : f.fundBar2, pair);
        QHBoxLayout* to = narrow ? f.fundBar2 : f.fundBar;
        to->insertLayout(to->count() - 1, pair);   // before the closing stretch
    }
    // the footer's sell half: beside the ETF's prices, or under the buy half
    for (QLayout* item : {f.sellShare, f.sellPrice, f.sellCounts, f.sellPrices, f.sellButtons})
        detach(f.footer, item);
    f.footer->removeWidget(f.footerDiscountArbitrage);
    // The sell half keeps its inner shape and is only shifted. Wide, it starts at row 0 in columns
    // 6 and 7; narrow, at row 4 in columns 1 and 2. The price row then lands in row 5, the
    // estimate in row 7, and row 8 is left for the ETF's prices.
    const int row = narrow ? 4 : 0;
    const int text = narrow ? 1 : 6;
    const int buttons = narrow ? 2 : 7;
    f.footer->addLayout(f.sellShare, row, text, 1, 2);
    f.footer->addLayout(f.sellPrice, row + 1, text);
    f.footer->addLayout(f.sellCounts, row + 2, text);
    f.footer->addLayout(f.sellPrices, row + 3, text);
    f.footer->addLayout(f.sellButtons, row + 1, buttons, 2, 1);
    f.footer->addWidget(f.footerDiscountArbitrage, row + 3, buttons);
    // This line parts the halves only while they stand side by side; the same goes for pricesLine
    // further down.
    f.sellLine->setVisible(!narrow);
    // the ETF's prices: a column between the halves, or one line under them
    detach(f.footer, f.etfPrices);
    QLabel* const values[3] = {f.footerCurrentPrice, f.footerIOPV, f.footerDIOPV};
    // Wide, each price has a row of its own with caption and value in columns 0 and 1. Narrow, all
    // share row 0, and the third caption and value take columns 4 and 5.
    for (int i = 0; i < 3; ++i) {
        f.etfPrices->removeWidget(f.priceCaptions[i]);
        f.etfPrices->removeWidget(values[i]);
        f.etfPrices->addWidget(f.priceCaptions[i], narrow ? 0 : i, narrow ? 2 * i : 0);
        f.etfPrices->addWidget(values[i], narrow ? 0 : i, narrow ? 2 * i + 1 : 1);
    }
    if (narrow)
        f.footer->addLayout(f.etfPrices, 8, 1, 1, 2);
    else
        f.footer->addLayout(f.etfPrices, 0, 4, 4, 1);
    f.pricesLine->setVisible(!narrow);
    // the stacked form is taller: the basket keeps its rows and the area scrolls up and down
    BasketView* table = f.basketTable;
    // Works out the table's height as heightForBasketRows does, here for NarrowBasketRows rows.
    // Back in the wide form a minimum of 0 lifts the limit again.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    table->setMinimumHeight(narrow ? 2 * table->frameWidth() + table->horizontalHeader()->minimumHeight()
                                         + NarrowBasketRows * table->verticalHeader()->defaultSectionSize() + scrollBar
                                   : 0);
    ui->scrollContents->updateGeometry();
}

// First states are set before the matching connections are made, or in ways that do not raise the
// connected signal, so building the pane sends no basket settings.
void TopBasketListArea::setupSettingsRow()
{
    connect(ui->btnAdd, &QPushButton::clicked, this, &TopBasketListArea::multipleClicked);
    connect(ui->btnEtfList, &QPushButton::clicked, this, &TopBasketListArea::etfListClicked);
    connect(ui->btnSetting, &QPushButton::clicked, this, &TopBasketListArea::settingClicked);
    // Locking only blocks the picker. Codes that come from elsewhere are turned away by the same
    // tick in setEtfCode.
    connect(ui->headerLockBox, &QCheckBox::toggled, ui->headerEtfBox, [this](bool locked) {
        ui->headerEtfBox->setEnabled(!locked);
    });

    ui->headerUnitBox->setView(new QListView(ui->headerUnitBox));
    ui->headerUnitBox->setEditable(true);
    // Filled and set to "1" ahead of the currentTextChanged connection below. Later changes by
    // code, such as setting "1" for a new ETF, do go through that connection and send the units.
    fillUnitBox();
    ConfigManager* config = ConfigManager::instance();
    connect(config, &ConfigManager::basketUnitReseted, this, &TopBasketListArea::fillUnitBox);
    connect(config, &ConfigManager::batchSet1Triggered, this,
            [this] { ui->headerUnitBox->setCurrentText(QStringLiteral("1")); });
    ui->headerUnitBox->setCurrentText(QStringLiteral("1"));
    // Limits what can be typed to whole numbers from 0 to 999. A text set by code does not pass
    // through the validator.
    ui->headerUnitBox->lineEdit()->setValidator(new QIntValidator(0, 999, ui->headerUnitBox));
    connect(ui->headerUnitBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        m_basketSet.units = text.toInt();   // 0 for an empty or non-numeric text
        sendBasketSet();
    });

    connectSwitch(ui->headerUseStoreBox, &UiBasketSet::useStock);
    connectSwitch(ui->headerUsableBox, &UiBasketSet::sellByUsable);
    connectSwitch(ui->headerLimitDownBox, &UiBasketSet::noBuyLimitDown);
    connectSwitch(ui->headerLimitUpBox, &UiBasketSet::noSellLimitUp);

    m_pFilterGroup = new QButtonGroup(this);
    // Several filters may be ticked together. How the box for all rows and the other five depend
    // on each other is settled in onFilterClicked.
    m_pFilterGroup->setExclusive(false);
    for (QCheckBox* box : {ui->filterAllBox, ui->filterBuyLessBox, ui->filterCashBox, ui->filterUseStoreBox,
                           ui->filterSellLessBox, ui->filterHoldStockBox})
        m_pFilterGroup->addButton(box);
    // Ticking by code does not raise buttonClicked, so the handler is not run for it. The model's
    // own first filter state has to match this box.
    ui->filterAllBox->setChecked(true);
    connect(m_pFilterGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &TopBasketListArea::onFilterClicked);
}

// The trade types are 1 to buy and 2 to sell the basket, 3 to apply for and 4 to redeem the ETF. A
// joined action carries the type of its first step: buy and apply is 1, redeem and sell is 4. Only
// the object name sent along tells it from the plain action.
void TopBasketListArea::setupFooter()
{
    fillNameBox(ui->footerBuyPriceType, PriceTypeNames);
    connectPriceBox(ui->footerBuyPriceType, &UiBasketSet::buyPriceType);
    fillNameBox(ui->footerBuyFloatType, FloatTypeNames);
    ui->footerBuyFloatType->setCurrentText(QStringLiteral("不浮动"));
    connectFloatBox(ui->footerBuyFloatType, &UiBasketSet::buyFloatTicks);
    connectTradeButton(ui->btnBuyBasket, 1);
    connectTradeButton(ui->btnBuyAndPurchaseBasket, 1);
    connectTradeButton(ui->btnApplyEtf, 3);
    connectTradeButton(ui->btnRansomAndSellBasket, 4);

    fillNameBox(ui->footerSellPriceType, PriceTypeNames);
    connectPriceBox(ui->footerSellPriceType, &UiBasketSet::sellPriceType);
    fillNameBox(ui->footerSellFloatType, FloatTypeNames);
    ui->footerSellFloatType->setCurrentText(QStringLiteral("不浮动"));
    connectFloatBox(ui->footerSellFloatType, &UiBasketSet::sellFloatTicks);
    connectTradeButton(ui->btnSellBasket, 2);
    connectTradeButton(ui->btnRedeemBasket, 4);

    ui->groupRoundBox->addItems({QStringLiteral("向上取整"), QStringLiteral("向下取整")});
    ui->groupRoundBox->setView(new QListView(ui->groupRoundBox));
    ui->groupRoundBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Connected after the items are in, because adding the first item already changes the current
    // index. Row 0 rounds up and is stored as 1, row 1 rounds down and is stored as -1.
    connect(ui->groupRoundBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int row) {
        m_basketSet.roundMode = row == 0 ? 1 : -1;
        sendBasketSet();
    });
    // Like the other first states this sends nothing, as connectSellShare listens to clicks. The
    // share and ratio in m_basketSet have to start out matching it.
    ui->groupSellAll->setChecked(true);
    connectSellShare(ui->groupSellAll, 1, 1.0f);
    connectSellShare(ui->groupSell12, 2, 0.5f);
    connectSellShare(ui->groupSell13, 3, float(1.0 / 3.0));
}

// The pointer to member says which flag the box controls, so one method serves all the switches.
// It listens to clicked, not toggled, so a tick set by code does not send the settings.
void TopBasketListArea::connectSwitch(QAbstractButton* box, std::uint8_t UiBasketSet::*flag)
{
    connect(box, &QAbstractButton::clicked, this, [this, flag](bool checked) {
        m_basketSet.*flag = checked ? 1 : 0;
        sendBasketSet();
    });
}

// The signal used here comes only from a choice by the user. It also comes when the same row is
// chosen again, and the settings are then sent once more.
void TopBasketListArea::connectPriceBox(QComboBox* box, std::int32_t UiBasketSet::*priceType)
{
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, priceType](int row) {
        m_basketSet.*priceType = priceTypeOfRow(row);
        sendBasketSet();
    });
}

// The row is stored as a number of ticks, as floatTicksOfRow translates it, not as the row itself.
// The box must therefore be filled from the list which that function expects.
void TopBasketListArea::connectFloatBox(QComboBox* box, std::int32_t UiBasketSet::*floatTicks)
{
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, floatTicks](int row) {
        m_basketSet.*floatTicks = floatTicksOfRow(row);
        sendBasketSet();
    });
}

void TopBasketListArea::connectTradeButton(QAbstractButton* button, int tradeType)
{
    // Read once, at connection time, so the object name must be set beforehand; setupForm does
    // that. Renaming a button later would not change the name that is sent.
    const QString name = button->objectName();
    connect(button, &QAbstractButton::clicked, this, [this, tradeType, name] {
        // The price check comes before the claim. The other way round, a refused basket would
        // leave the press claimed although no trade follows it.
        if (refuseUnpricedBasket(tradeType, name))
            return;
        // the worker runs one press at a time: a press while the last one is still under way
        // (waiting for the funds or a question) would send a second basket after it
        TradeOperate* trade = m_pDataManager ? m_pDataManager->tradeOperate() : nullptr;
        if (trade && !trade->claimPress()) {
            PromptBox::exec(this, QStringLiteral("上一笔委托正在处理中，请稍后再操作！"), QMessageBox::Ok);
            return;
        }
        // Reaches TradeOperate::doTradeOperate through the connection made in setDataManager.
        emit tradeButtonClicked(tradeType, name);
    });
}

// Returns true when the press must go no further; the user has been told by then. Applying alone
// (3) and redeeming alone (4) are let through, because they do not trade at the basket's prices.
// Redeem and sell has type 4 too, so it is picked out by its button name, while buy and apply is
// covered by type 1.
bool TopBasketListArea::refuseUnpricedBasket(int tradeType, const QString& buttonName)
{
    // the basket trades and the actions that join them trade at the basket's prices
    const bool tradesBasket = tradeType == 1 || tradeType == 2 || buttonName == QLatin1String("btnRansomAndSellBasket");
    MarketOperate* market = m_pDataManager ? m_pDataManager->marketOperate() : nullptr;
    if (!tradesBasket || !market)
        return false;
    // Asked at the moment of the press, so the answer reflects the prices the market worker has
    // then and not those at the last repaint.
    const std::vector<std::string> missing = market->basketMissingPrices();
    if (missing.empty())
        return false;
    QStringList codes;
    for (const std::string& code : missing)
        codes << QString::fromLatin1(code.c_str());
    PromptBox::exec(this,
                    QStringLiteral("成分股无行情价格：%1\n篮子价格与预估套利未知，不能下单！").arg(codes.join(QStringLiteral("、"))),
                    QMessageBox::Ok);
    return true;
}

// The share is kept twice, as a code and as a ratio, and both are set together so that they cannot
// disagree. The ratio for 1/3 is a rounded float; the code 3 names the share exactly.
void TopBasketListArea::connectSellShare(QAbstractButton* button, std::uint8_t share, float ratio)
{
    connect(button, &QAbstractButton::clicked, this, [this, share, ratio] {
        m_basketSet.sellShare = share;
        m_basketSet.sellRatio = ratio;
        sendBasketSet();
    });
}

// Runs at start and whenever the configured units are reset. Without configured units it offers 1,
// 2, 3, 4, 5 and 10. The text in the box is put back at the end even if the new list does not
// contain it, so a typed number is kept.
void TopBasketListArea::fillUnitBox()
{
    QComboBox* box = ui->headerUnitBox;
    const QString kept = box->currentText();
    box->clear();
    const std::vector<std::int32_t> units = ConfigManager::instance()->basketUnits();
    QStringList items;
    for (std::int32_t unit : units)
        items << QString::number(unit);
    if (items.isEmpty())
        items = QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                            QStringLiteral("5"), QStringLiteral("10")};
    box->addItems(items);
    box->setCurrentText(kept);
}

// Runs after the clicked box has changed its state. With all rows shown, ticking one filter
// unticks the box for all; unticking the last filter ticks it again. Ticking the box for all
// clears the other five. The changes made here by setChecked do not raise buttonClicked, so the
// method does not call itself.
void TopBasketListArea::onFilterClicked(QAbstractButton* box)
{
    const QList<QAbstractButton*> boxes = m_pFilterGroup->buttons();
    if (box != ui->filterAllBox) {
        if (box->isChecked()) {
            ui->filterAllBox->setChecked(false);
        } else {
            // The box for all rows is in this list too, but it was unticked when the filter was
            // ticked, so it does not hide the case in which nothing is left.
            const bool anyChecked =
                std::any_of(boxes.begin(), boxes.end(), [](QAbstractButton* b) { return b->isChecked(); });
            if (!anyChecked)
                ui->filterAllBox->setChecked(true);
        }
    } else if (box->isChecked()) {
        for (QAbstractButton* other : boxes) {
            if (other != ui->filterAllBox)
                other->setChecked(false);
        }
    }
    // The model gets the full state of all six boxes each time, not the change, so it cannot drift
    // away from what the boxes show.
    if (BasketModel* model = basketModel())
        model->setFilterFlags(ui->filterAllBox->isChecked(), ui->filterBuyLessBox->isChecked(),
                              ui->filterCashBox->isChecked(), ui->filterUseStoreBox->isChecked(),
                              ui->filterSellLessBox->isChecked(), ui->filterHoldStockBox->isChecked());
}

// The model is given to the view before the proxy and the delegate are set up. The delegate needs
// both: the model for the rows and the proxy for the way they are sorted and filtered.
void TopBasketListArea::setupTable()
{
    BasketView* table = ui->basketTable;
    auto* model = new BasketModel(table);
    // Row ticks live in the column for stocks not to be traded. The code column is named as the
    // one to compare by.
    model->setCheckItemColumn(BasketModel::UntradeColumn);
    model->setCheckCompareColumn(BasketModel::CodeColumn);
    table->setTableModel(model);
    ui->basketModel = model;
    if (BaseTableProxy* proxy = table->getTableProxy()) {
        proxy->setOrderColumn(BasketModel::OrderColumn);
        proxy->setFilterEnable(true);
    }
    auto* delegate = new BasketDelegate(table);
    delegate->setBasketModel(model);
    delegate->setBasketProxy(table->getTableProxy());
    table->setTableDelegate(delegate);
    table->setHorHeaderLabels(BasketModel::columnDeclarations());

    auto* menu = new QMenu(table);
    menu->addAction(QStringLiteral("买入设置"), this, [this] { openStockTradeSet(1); }, QKeySequence());
    menu->addAction(QStringLiteral("卖出设置"), this, [this] { openStockTradeSet(2); }, QKeySequence());
    // Sends the settings as they are, with true as the second argument.
    menu->addAction(QStringLiteral("刷新"), this, [this] { emit updateBasketSetChanged(m_basketSet, true); },
                    QKeySequence());
    menu->addAction(QStringLiteral("复制"), this,
                    [table] { table->copyAllDataToClipboard(QModelIndex(), QModelIndex()); }, QKeySequence());
    table->setContextMenu(menu);
    // The first nine columns stay in place while the rest scroll sideways.
    table->setFrozenColumnCount(9);
    // The table starts sorted by price status from high to low.
    table->tableSortByColumn(BasketModel::PriceStatusColumn, BaseHeaderView::Descending);
    connect(table, &BaseTableView::tableDoubleClicked, this, &TopBasketListArea::onTableDoubleClicked);
}

// Side 1 opens the buy settings and 2 the sell settings of the current row. With no model or no
// current row nothing happens.
void TopBasketListArea::openStockTradeSet(int side)
{
    BasketModel* model = basketModel();
    if (!model)
        return;
    // The view is sorted and filtered, so the row on screen is first translated into a row of the
    // model.
    const QModelIndex index = ui->basketTable->modelDataIndex(ui->basketTable->currentIndex());
    if (!index.isValid())
        return;
    // A copy, not a reference: the dialog below runs its own event loop, and the basket may be
    // updated while it is open.
    const BasketListInfo row = model->rowInfo(index.row());
    UiDataManager* store = m_pDataManager ? m_pDataManager->uiDataManager() : nullptr;
    BasketBuySellSet dialog(this);
    dialog.setItem(row, side, store);
    // Only a result of 1 is stored. Without a data store the dialog still opens, but its record is
    // dropped.
    if (dialog.exec() != 1 || !store)
        return;
    const StockTradeSet record = dialog.stockTradeSet();
    store->setStockTradeSet(&record, side);
}

// The row number is used for the model as it comes, so the signal has to deliver an index of the
// model.
void TopBasketListArea::onTableDoubleClicked(const QModelIndex& index)
{
    BasketModel* model = basketModel();
    if (!index.isValid() || !model || !m_pDataManager || !m_pDataManager->uiDataManager())
        return;
    const BasketListInfo row = model->rowInfo(index.row());
    // Passes the whole field, including zero bytes after the code, so the receiver has to cope
    // with padding.
    m_pDataManager->uiDataManager()->setCurrentStockCode(QByteArray(row.code, int(sizeof row.code)));
}

// Meant to be called once with a given manager, after its workers exist. Connections are added and
// none is removed, so a second call with the same manager would double them and one press would
// reach doTradeOperate twice. A worker that is null here is skipped and not connected later.
void TopBasketListArea::setDataManager(DataManager* dm)
{
    m_pDataManager = dm;
    // The type has to be known to Qt by this name before a queued signal can carry it from one
    // thread to another.
    qRegisterMetaType<BasketBuySell>("BasketBuySell");
    if (!dm)
        return;
    MarketOperate* market = dm->marketOperate();
    TradeOperate* trade = dm->tradeOperate();
    if (BasketModel* model = basketModel()) {
        if (market) {
            connect(market, &MarketOperate::basketDataUpdated, model, &BasketModel::setBasketData);
            connect(model, &BasketModel::basketUntradeItemChanged, market, &MarketOperate::updateBasketUntradeItem);
            connect(model, &BasketModel::basketUntradeAllChanged, market, &MarketOperate::updateBasketUntradeAll);
        }
    }
    // Connected even without a market worker, so the pane still follows the picker. The worker
    // connections below depend on the worker being there.
    connect(ui->headerEtfBox, &EtfComboBox::currentCodeChanged, this, &TopBasketListArea::setEtfCode);
    if (market) {
        connect(market, &MarketOperate::etfListDataUpdated, ui->headerEtfBox->comboModel(), &EtfComboModel::setEtfList);
        connect(this, &TopBasketListArea::updateBasketCodeChanged, market, &MarketOperate::updateBasketDataCode);
        connect(this, &TopBasketListArea::updateBasketSetChanged, market, &MarketOperate::updateBasketDataSet);
        connect(market, &MarketOperate::balanceInfoUpdated, this, &TopBasketListArea::updateBalanceInfo);
        connect(market, &MarketOperate::benefitInfoUpdated, this, &TopBasketListArea::updateBenefitInfo);
    }
    // the exchange-rate answers reach the market worker through the message bridge, which
    // joins the two workers directly when it creates them
    if (trade) {
        connect(trade, &TradeOperate::fundDataUpdated, this, &TopBasketListArea::updateFundInfo);
        connect(trade, &TradeOperate::accountFound, ui->showFundAccount, &QLabel::setText);
        ui->showFundAccount->setText(trade->foundAccount());   // found before this connection
        connect(trade, &TradeOperate::basketTaskReq, this, &TopBasketListArea::relayBasketTask);
        connect(trade, &TradeOperate::singleCalCountSignal, this, &TopBasketListArea::relaySingleCalCount);
        connect(this, &TopBasketListArea::tradeButtonClicked, trade, &TradeOperate::doTradeOperate);
    }
}

// Takes a code from the picker or from elsewhere, unless the choice is locked. Choosing the
// present code again is not ignored: it clears the row ticks, makes the code the current one in
// the data store and asks for the basket again.
void TopBasketListArea::setEtfCode(QByteArray etfCode)
{
    if (ui->headerLockBox->isChecked())
        return;
    if (etfCode == m_baEtfCode) {
        if (BasketModel* model = basketModel())
            model->checkAllRow(false);
        if (m_pDataManager && m_pDataManager->uiDataManager())
            m_pDataManager->uiDataManager()->setCurrentEtfCode(m_baEtfCode);
    } else {
        // Stored before the picker is set. The picker may answer with currentCodeChanged, which
        // calls this method again; the code is then equal and takes the upper branch, where a late
        // assignment would make the calls repeat without end.
        m_baEtfCode = etfCode;
        if (BasketModel* model = basketModel())
            model->clearModelData();
        // a known code that is not the picker's entry yet comes back through currentCodeChanged
        ui->headerEtfBox->setCurrentCode(etfCode);
        const QString shown = ui->headerEtfBox->text();
        // A text longer than six characters holds more than a bare six-digit code, and only then
        // is it passed on as a title.
        if (shown.size() > 6)
            emit updateTitleChanged(shown);
    }
    emit updateBasketCodeChanged(etfCode);
    // The figures of the former ETF are cleared at once, so they do not stand beside the new code
    // until the worker answers. An empty list turns the footer into dashes.
    updateBalanceInfo(0, 0, 0);
    updateBenefitInfo(QVariantList());
    // Done after the code has been sent. If the box held another number, its change sends the
    // settings with one unit.
    ui->headerUnitBox->setCurrentText(QStringLiteral("1"));
}

void TopBasketListArea::updateFundInfo(double usableFund, double securityValue, double totalFund)
{
    ui->showUsableFund->setText(QString::number(usableFund, 'f', 2));
    ui->showSecurityValue->setText(QString::number(securityValue, 'f', 2));
    ui->showTotalFund->setText(QString::number(totalFund, 'f', 2));
}

void TopBasketListArea::updateBalanceInfo(double suspendValue, double limitUpValue, double limitDownValue)
{
    ui->showSuspendValue->setText(QString::number(suspendValue, 'f', 2));
    ui->showLimitUpValue->setText(QString::number(limitUpValue, 'f', 2));
    ui->showLimitDownValue->setText(QString::number(limitDownValue, 'f', 2));
}

// The length of the list decides what is updated. An empty list clears the footer, 4 items renew
// only the counts and order values of both sides, and 14 items renew everything. A list of another
// length is ignored, and the labels keep their texts.
void TopBasketListArea::updateBenefitInfo(QVariantList benefitInfo)
{
    const QVariantList& list = benefitInfo;
    if (list.isEmpty()) {
        const QString none = QStringLiteral("-");
        ui->footerCurrentPrice->setText(none);
        ui->footerIOPV->setText(none);
        ui->footerDIOPV->setText(none);
        ui->footerBuyType->setText(QStringLiteral("品种：-"));
        ui->footerBuyValue->setText(QStringLiteral("委托市值：-"));
        ui->footerBuyBasketPrice->setText(QStringLiteral("篮子买入价：-"));
        ui->footerBuy1Price->setText(QStringLiteral("ETF买一价：-"));
        ui->footerPremiumArbitrage->setText(QStringLiteral("预估溢价套利：-"));
        // Zero makes the label black, so the colour of an earlier estimate does not stay on the
        // dash.
        setArbitrageStyle(ui->footerPremiumArbitrage, 0);
        ui->footerSellType->setText(QStringLiteral("品种：-"));
        ui->footerSellValue->setText(QStringLiteral("委托市值：-"));
        ui->footerSellBasketPrice->setText(QStringLiteral("篮子卖出价：-"));
        ui->footerSell1Price->setText(QStringLiteral("ETF卖一价：-"));
        ui->footerDiscountArbitrage->setText(QStringLiteral("预估折价套利：-"));
        setArbitrageStyle(ui->footerDiscountArbitrage, 0);
        return;
    }
    // Short form, in pairs: buy count and buy value, then sell count and sell value. The prices
    // and estimates stay as they are.
    if (list.size() == 4) {
        ui->footerBuyType->setText(QStringLiteral("品种：") + countText(list.at(0)));
        ui->footerBuyValue->setText(QStringLiteral("委托市值：") + wanText(list.at(1)));
        ui->footerSellType->setText(QStringLiteral("品种：") + countText(list.at(2)));
        ui->footerSellValue->setText(QStringLiteral("委托市值：") + wanText(list.at(3)));
        return;
    }
    // Guards the fixed positions below, as at() must not be called beyond the end of the list.
    if (list.size() != 14)
        return;
    // Items 0 to 2 are the ETF's prices, 4 to 8 belong to the buy side and 9 to 13 to the sell
    // side, in the same order within each. Item 3 is not shown here. DIOPV and the basket prices
    // get four decimals, the other prices three.
    ui->footerCurrentPrice->setText(fixedText(list.at(0), 3));
    ui->footerIOPV->setText(fixedText(list.at(1), 3));
    ui->footerDIOPV->setText(fixedText(list.at(2), 4));
    ui->footerBuyType->setText(QStringLiteral("品种：") + countText(list.at(4)));
    ui->footerBuyValue->setText(QStringLiteral("委托市值：") + wanText(list.at(5)));
    ui->footerBuyBasketPrice->setText(QStringLiteral("篮子买入价：") + fixedText(list.at(6), 4));
    ui->footerBuy1Price->setText(QStringLiteral("ETF买一价：") + fixedText(list.at(7), 3));
    ui->footerPremiumArbitrage->setText(QStringLiteral("预估溢价套利：") + fixedText(list.at(8), 2));
    // The colour comes from the number itself, not from the rounded text, so an estimate of 0.004
    // is red although two decimals show it as 0.00.
    setArbitrageStyle(ui->footerPremiumArbitrage, list.at(8).toDouble());
    ui->footerSellType->setText(QStringLiteral("品种：") + countText(list.at(9)));
    ui->footerSellValue->setText(QStringLiteral("委托市值：") + wanText(list.at(10)));
    ui->footerSellBasketPrice->setText(QStringLiteral("篮子卖出价：") + fixedText(list.at(11), 4));
    ui->footerSell1Price->setText(QStringLiteral("ETF卖一价：") + fixedText(list.at(12), 3));
    ui->footerDiscountArbitrage->setText(QStringLiteral("预估折价套利：") + fixedText(list.at(13), 2));
    setArbitrageStyle(ui->footerDiscountArbitrage, list.at(13).toDouble());
}

// Passes the trade worker's task on as a signal of the pane, so that a receiver can connect to the
// pane without knowing the worker.
void TopBasketListArea::relayBasketTask(QString strArbPosIdentify, BasketBuySell basketBuySell)
{
    emit basketLocalTradeSignal(strArbPosIdentify, basketBuySell);
}

// Relays the worker's signal in the same way; it carries no data, only the moment.
void TopBasketListArea::relaySingleCalCount()
{
    emit singleCalCountSignal();
}
