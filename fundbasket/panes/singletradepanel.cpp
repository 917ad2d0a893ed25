#include "fundbasket/panes/singletradepanel.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cstring>

namespace {

QString codeOf(const char* field, int width)
{
    return win32::fromGbk(field, int(strnlen(field, size_t(width))));
}

double displayPrice(const CTZDCM_struStockMarketData& snapshot)
{
    const std::uint32_t price = snapshot.last ? snapshot.last : snapshot.preClose;
    return price / 10000.0 + 0.000005;
}

} // namespace

SingleTradePanel::SingleTradePanel(QWidget* parent)
    : QWidget(parent)
{
    buildForm();
    connect(editStockCode, &QLineEdit::textChanged, this, [this] { applyStockCode(); });
}

SingleTradePanel::~SingleTradePanel() = default;

void SingleTradePanel::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SingleTradePanel"));
    resize(289, 341);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("证券代码："), this), 0, 0);
    editStockCode = new QLineEdit(this);
    editStockCode->setObjectName(QStringLiteral("editStockCode"));
    editStockCode->setContextMenuPolicy(Qt::NoContextMenu);
    editStockCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,6}")), this));
    grid->addWidget(editStockCode, 0, 1);
    labelStockName = new QLabel(this);
    labelStockName->setObjectName(QStringLiteral("labelStockName"));
    labelStockName->setMinimumWidth(100);
    labelStockName->setWordWrap(true);
    grid->addWidget(labelStockName, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("指定价格："), this), 1, 0);
    boxStockPrice = new QDoubleSpinBox(this);
    boxStockPrice->setObjectName(QStringLiteral("boxStockPrice"));
    boxStockPrice->setContextMenuPolicy(Qt::NoContextMenu);
    boxStockPrice->setDecimals(2);
    boxStockPrice->setRange(0, 1000000);
    grid->addWidget(boxStockPrice, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("委托数量："), this), 2, 0);
    boxEntrustAmount = new QDoubleSpinBox(this);
    boxEntrustAmount->setObjectName(QStringLiteral("boxEntrustAmount"));
    boxEntrustAmount->setContextMenuPolicy(Qt::NoContextMenu);
    boxEntrustAmount->setDecimals(0);
    boxEntrustAmount->setRange(0, 9999999999.0);
    boxEntrustAmount->setSingleStep(100);
    grid->addWidget(boxEntrustAmount, 2, 1);
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnBuy = new QPushButton(QStringLiteral("买入"), this);
    btnBuy->setObjectName(QStringLiteral("btnBuy"));
    btnSell = new QPushButton(QStringLiteral("卖出"), this);
    btnSell->setObjectName(QStringLiteral("btnSell"));
    buttons->addWidget(btnBuy);
    buttons->addWidget(btnSell);
    buttons->addStretch();
    outer->addLayout(buttons);
    outer->addStretch();
    setStyleSheet(QStringLiteral("\nQPushButton#btnBuy, #btnSell{ color: #FFFFFF; border-radius: 2px; padding: 8px; min-width: 3em; }"
                                 "\nQPushButton#btnBuy{ background-color: #F55260; }"
                                 "\nQPushButton#btnSell{ background-color: #0BBF9B; }\n"));
    setWindowTitle(QStringLiteral("SingleTradePanel"));
}

void SingleTradePanel::setDataManager(DataManager* dm, int panelIndex)
{
    m_pDataManager = dm;
    if (!dm)
        return;
    registerWindow(panelIndex);
    UiDataManager* store = dm->uiDataManager();
    connect(store, &UiDataManager::currentEtfCodeChanged, this, &SingleTradePanel::setStockCodeText);
    connect(store, &UiDataManager::currentStockCodeChanged, this, &SingleTradePanel::setStockCodeText);
}

void SingleTradePanel::registerWindow(int index)
{
    if (m_pDataManager && m_pDataManager->marketOperate())
        m_pDataManager->marketOperate()->registerPanelWindow(win32::handleOf(this), index);
}

void SingleTradePanel::setTradeType(int type)
{
    m_nTradeType = type;
    btnBuy->setVisible(type != 2);
    btnSell->setVisible(type != 1);
}

void SingleTradePanel::refreshAccountInfo()
{
}

QString SingleTradePanel::codeText() const
{
    return editStockCode->text();
}

double SingleTradePanel::priceValue() const
{
    return boxStockPrice->value();
}

void SingleTradePanel::setStockCodeText(QByteArray code)
{
    editStockCode->setText(codeOf(code.constData(), code.size()));
}

void SingleTradePanel::applyStockCode()
{
    const QString text = editStockCode->text();
    if (text.length() != 5 && text.length() != 6) {
        labelStockName->clear();
        boxStockPrice->setValue(0);
        boxEntrustAmount->setValue(0);
        return;
    }
    if (!isVisible())
        return;   // the show event applies the code
    const QByteArray code = text.toLatin1();
    emit sendStockCode(code);
    m_bPriceFilled = false;
    // the code table decides the exchange once the order side is there; -1 shows no security
    emit stockCodeChanged(code, -1, text.length() == 5);
}

void SingleTradePanel::setPriceFromBoard(QByteArray stockHQ, int priceType)
{
    if (!isVisible() || stockHQ.size() != int(sizeof(CTZDCM_struStockMarketData)))
        return;
    CTZDCM_struStockMarketData snapshot;
    std::memcpy(&snapshot, stockHQ.constData(), sizeof snapshot);
    if (codeOf(snapshot.code, sizeof snapshot.code) != editStockCode->text())
        return;
    const std::int64_t price = CTZ_MarketManager::GetStockMarketPrice(&snapshot, priceType, 0, 1, 0, 0.0, 0);
    boxStockPrice->setDecimals(snapshot.decimals > 0 ? snapshot.decimals : 3);
    boxStockPrice->setValue(price / 10000.0);
}

void SingleTradePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_nTradeType >= 0 && m_nTradeType <= 2)
        registerWindow(m_nTradeType);
    applyStockCode();
}

bool SingleTradePanel::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (eventType != "windows_generic_MSG" || !msg || msg->message != WM_STOCK_SNAPSHOT || m_bPriceFilled
        || !msg->wParam)
        return QWidget::nativeEvent(eventType, message, result);
    // the market worker overwrites its record at the next fetch
    std::memcpy(&m_snapshot, reinterpret_cast<const void*>(msg->wParam), sizeof m_snapshot);
    if (editStockCode->text().isEmpty()) {
        boxStockPrice->setValue(0);
        return QWidget::nativeEvent(eventType, message, result);
    }
    m_bPriceFilled = true;
    boxStockPrice->setDecimals(m_snapshot.decimals > 0 ? m_snapshot.decimals : 2);
    boxStockPrice->setValue(displayPrice(m_snapshot));
    refreshAccountInfo();
    return true;
}
