/*
 * Builds a one-line bar with the current position's id, the fund account and its asset figures,
 * and keeps those figures current. loadAccount looks up the account and asks for the funds,
 * passing this widget's own window handle. The answer arrives in nativeEvent and goes to
 * onTradeAnswer, which rebuilds the asset line. If the first lookup fails, m_retry repeats it
 * until an account can be shown; m_fundTimer repeats the fund request from then on.
 */
#include "spreadbook/shell/TZWnd_BasketInfo.h"

#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/listkeeper/ListKeeper.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QTimerEvent>
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/CombModule.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

namespace comb {

namespace {

constexpr int kFundAnswer = 110301;
constexpr int kFundPollMs = 2000;

QLabel* makeLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// The row is returned without a parent, and the caller's addLayout takes it over. Zero spacing
// makes caption and value read as one text.
QHBoxLayout* pair(const char* name, QLabel* caption, QLabel* value)
{
    auto* row = new QHBoxLayout;
    row->setObjectName(name);
    row->setSpacing(0);
    row->addWidget(caption);
    row->addWidget(value);
    return row;
}

} // namespace

TZWnd_BasketInfo::TZWnd_BasketInfo(QWidget* parent) : QWidget(parent), m_retry(new QTimer(this))
{
    // The buttons must exist before the connects below use them.
    buildLayout();
    // PostMessage only queues the request, so the click returns before the query tab reloads. The
    // main window handle is looked up at click time because spreadbook sets it at the end of its
    // own construction.
    connect(m_refresh, &QPushButton::clicked, this,
            [] { PostMessage(CombModule::mainWindow(), WM_COMB_REFRESH_QUERY, 0, 0); });
    connect(m_basketManager, &QPushButton::clicked, this, [] { TZMGR_BasketManage(0); });
    connect(m_retry, &QTimer::timeout, this, [this] { loadAccount(false); });
    // Only this call may start m_retry. The timer's own calls pass false, since it already repeats
    // by itself until stopped.
    loadAccount(true);
    m_fundTimer.start(kFundPollMs, this);
}

// A tick leads to a request only when the bar is on screen, account entries are held and m_retry
// is idle. While m_retry runs, its own loadAccount calls are in charge of asking.
void TZWnd_BasketInfo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_fundTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // the funds change with every fill and order: asked again as the menu window's figures are
    if (isVisible() && !m_retry->isActive() && m_pAccountInfo && m_nAccountInfoCount > 0)
        ReqFundData(win32::handleOf(this));
}

void TZWnd_BasketInfo::buildLayout()
{
    resize(1043, 49);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(32);
    // A QWidget subclass without its own paintEvent needs this for a style sheet background to be
    // drawn.
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName("verticalLayout_2");
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("scrollArea");
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->setFixedHeight(30);
    // With both scroll bars off, contents wider than the bar are cut off at the edge, and the long
    // asset line does not force the window to stay wide.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* contents = new QWidget;
    contents->setObjectName("scrollAreaWidgetContents");
    contents->setGeometry(0, 0, 1041, 30);
    auto* column = new QVBoxLayout(contents);
    column->setObjectName("verticalLayout");
    column->setSpacing(6);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setObjectName("horizontalLayout_4");
    row->setSpacing(6);
    // The current margins are read first so that only the left one changes, to 5. The button row
    // below reuses the variables and keeps its own left and bottom margins.
    int left = 0, top = 0, right = 0, bottom = 0;
    row->getContentsMargins(&left, &top, &right, &bottom);
    row->setContentsMargins(5, top, right, bottom);
    column->addLayout(row);

    m_position = makeLabel("labelPosIndentifyName", QStringLiteral("-"), contents);
    m_position->setMinimumWidth(55);
    row->addLayout(pair("horizontalLayout", makeLabel("labelPosIndentify", QStringLiteral("头寸标识："), contents),
                        m_position));
    m_account = makeLabel("labelAccountName", QStringLiteral("-"), contents);
    m_account->setMinimumWidth(90);
    row->addLayout(pair("horizontalLayout_2", makeLabel("labelAccount", QStringLiteral("资金账号："), contents),
                        m_account));
    m_assets = makeLabel("labelAssetInfo", QStringLiteral("总资产：-   市值：-   可用资金：-   可取资金：-"), contents);
    row->addWidget(m_assets);
    // The expanding spacer takes up the spare width and so keeps the buttons at the right edge.
    row->addItem(new QSpacerItem(243, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName("horizontalLayout_3");
    buttons->setSpacing(6);
    buttons->getContentsMargins(&left, &top, &right, &bottom);
    buttons->setContentsMargins(left, 2, 10, bottom);
    m_refresh = new QPushButton(QStringLiteral("刷新"), contents);
    m_refresh->setObjectName("btnRefresh");
    m_refresh->setMinimumSize(55, 25);
    m_refresh->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    buttons->addWidget(m_refresh);
    m_basketManager = new QPushButton(QStringLiteral("篮子管理"), contents);
    m_basketManager->setObjectName("btnBasketMgr");
    m_basketManager->setMinimumSize(70, 25);
    buttons->addWidget(m_basketManager);
    row->addLayout(buttons);
    // The contents are handed over last, once their layout is complete; the scroll area then owns
    // them.
    scroll->setWidget(contents);
}

void TZWnd_BasketInfo::setPositionId(const char* positionId)
{
    // At most 63 bytes are read, so an id that fills its buffer without a terminator is not
    // overrun up to that length.
    setPositionText(positionId ? win32::fromGbk(positionId, int(strnlen(positionId, 63))) : QString());
}

void TZWnd_BasketInfo::setPositionText(const QString& positionId)
{
    m_position->setText(positionId.isEmpty() ? QStringLiteral("-") : positionId);
}

QString TZWnd_BasketInfo::positionText() const
{
    return m_position->text();
}

void TZWnd_BasketInfo::onPositionDeleted(bool all, const char* positionId)
{
    // The label holds decoded text, so the id is decoded with the same 63-byte limit before
    // comparing. With "A1" shown, deleting "B2" changes nothing. A null or empty id takes the path
    // below and resets the label, as all does.
    if (!all && positionId && positionId[0] != '\0') {
        if (m_position->text() == win32::fromGbk(positionId, int(strnlen(positionId, 63))))
            setPositionText(QString());
        return;
    }
    setPositionText(QString());
}

QString TZWnd_BasketInfo::accountText() const
{
    return m_account->text();
}

QString TZWnd_BasketInfo::assetText() const
{
    return m_assets->text();
}

void TZWnd_BasketInfo::loadAccount(bool startTimer)
{
    // On failure the labels keep their text and no funds are requested.
    if (!GetTradeAccountInfo()) {
        if (startTimer)
            m_retry->start(500);
        return;
    }
    // The index must lie in 0 to count - 1: with 2 entries, index 2 is refused. m_retry stops only
    // when a usable entry is shown; otherwise it stays as it was.
    if (m_pAccountInfo && m_nAccountInfoCount > 0 && m_nCurAccountIndex >= 0
        && m_nCurAccountIndex < m_nAccountInfoCount && m_pAccountInfo[m_nCurAccountIndex].account) {
        const CTZTradeAccount* account = m_pAccountInfo[m_nCurAccountIndex].account;
        m_account->setText(win32::fromGbk(account->fundAccount, int(sizeof account->fundAccount)));
        m_retry->stop();
    }
    ReqFundData(win32::handleOf(this));
}

void TZWnd_BasketInfo::onTradeAnswer(const MSG* message)
{
    if (!message || !message->wParam)
        return;
    AnswerHead head;
    // Copying the bytes means the address in wParam need not be aligned for AnswerHead.
    std::memcpy(&head, reinterpret_cast<const void*>(message->wParam), sizeof head);
    // A failed answer, or one to another kind of request, leaves the last figures on screen.
    if (head.result != 0 || head.id != kFundAnswer)
        return;
    GetFundData();
    // Dashes replace the old figures if the answer brought no fund data.
    QString text = QStringLiteral("总资产：-    市值：-    可用资金：-    可取资金：-");
    if (m_pFundData && m_nFundDataCount > 0) {
        CTZStockAnsFun0301 funds;
        std::memcpy(&funds, m_pFundData, sizeof funds);
        // Passing all four texts to one arg call fills the places in a single pass. Two fixed
        // decimals turn 1234.5 into 1234.50.
        text = tr("总资产：%1    市值：%2    可用资金：%3    可取资金：%4")
                   .arg(QString::number(funds.totalAssets, 'f', 2), QString::number(funds.marketValue, 'f', 2),
                        QString::number(funds.available, 'f', 2), QString::number(funds.withdrawable, 'f', 2));
    }
    m_assets->setText(text);
}

bool TZWnd_BasketInfo::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    // Every trade answer is consumed here with result 0, including those onTradeAnswer ignores.
    if (eventType == "windows_generic_MSG" && msg && msg->message == WM_TRADE_ANSWER) {
        onTradeAnswer(msg);
        if (result)
            *result = 0;
        return true;
    }
    return QWidget::nativeEvent(eventType, message, result);
}

} // namespace comb
