/*
 * Logs in an account, builds the form and then routes messages, keys and log lines between its
 * panes. The constructor returns early when the login does not succeed, so the event handlers
 * first ask formBuilt() before they touch a form widget. Pre-placed orders live in one store
 * shared by the entry pane and the query view; a start timer retries until the store has its path,
 * then an indicator timer takes over. Log entries arrive by signal, are formatted once and kept
 * whole, and are cut to the label's width again whenever it is resized or shown.
 */
#include "equitydesk/TZDialog_equitydesk.h"

#include "deskwidgets/TZ_QBiz_InitStyleSheet.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/ScrollRowKeeper.h"
#include "equitydesk/TZ_QEntryTab.h"
#include "equitydesk/preplaced/CTZWnd_QueryPrePay.h"
#include "equitydesk/query/CTZWnd_LogQuery.h"
#include "equitydesk/preplaced/CTZ_PrePayDataManager.h"
#include "include/WindowMessageIds.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "signon/CrashDumpRoutine.h"
#include "signon/LoginEntry.h"
#include "ui_TZDialog_equitydesk.h"
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

// The module's pictures live in a static library: register them once.
static void initModuleResources()
{
    // A function-local static runs its initialiser once per process, however many windows are
    // made. Q_INIT_RESOURCE must not be used inside a namespace, so this function has to stay
    // outside the unnamed one below.
    static const bool done = [] {
        Q_INIT_RESOURCE(equitydesk);
        return true;
    }();
    (void)done;
}

namespace {

constexpr int kQuickOrderTab = 0;
constexpr int kPrePayEntryTab = 1;
constexpr int kSweepTab = 2;
// Counts the tabs of tabQueryTrade, while the three above count those of tabStockTrade. All four
// depend on the order of the tabs in the form and must change with it.
constexpr int kPrePayQueryTab = 5;

const char* const kModuleStyleSheet = R"css(
#labelRealTradeInfo{background-color:rgb(240,240,240);}
#btnBuy{font:16pt "黑体";color:rgb(162, 23, 21);}
#btnSell{font:16pt "黑体";color:rgb(107,194,53);}
#btnPurchase,#btnRedeem{font:16pt "黑体";color:rgb(20,68, 106);}
#btnPreCast,#btnModification{font:16pt "黑体";}
#btnPreCast:disabled,#btnModification:disabled{color:gray;}
#btnCanBuy,#btnCanSell,#btnHold{border:none;text-align:left;}
#btnCanBuy:hover,#btnCanSell:hover,#btnHold:hover{color:rgb(0,176,240);background:none;}
#btnEtfListInfo,#labelEntrustTip{border:none;color:red;}
#btnEtfListInfo:hover{background:none;}
#label_stk_AssetGross,#label_stk_AssetGrossText,#label_stk_FundBalance,#label_stk_FundBalanceText,
#label_stk_AvbFund,#label_stk_AvbFundText,#label_stk_DrawFund,#label_stk_DrawFundText{font:13pt "黑体";}
)css";

} // namespace

TZDialog_equitydesk::TZDialog_equitydesk(QWidget* parent)
    // value-initialised: the form's pointers stay null until setupUi, while the login runs
    : QWidget(parent), ui(new Ui::TZDialog_equitydesk())
{
    initModuleResources();
    // the chart made inside the form binds its F12 to this window
    equitydesk::mainWindowHandle = win32::handleOf(this);
    InstallCrashHandler();
    // Closing the window deletes it, so it must be created with new and no pointer to it may be
    // used after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    // the account comes first: the panels read it when they are built, so one logged in here
    // must be there before them
    GetTradeAccountInfo();
    if (!isLoggedIn()) {
        // Any result but 1 ends the construction here: loginOk stays false and the form's pointers
        // stay null, so a caller has to look at loginOk before using form().
        if (DoModalLoginWnd(reinterpret_cast<void*>(std::uintptr_t(win32::handleOf(this))), LOGIN_NORMAL, false) != 1)
            return;
        // The account members read above date from before the login and are read again.
        GetTradeAccountInfo();
    }
    ui->setupUi(this);
    connect(ui->wndStockTrade, &TZDialog_NormalTrade::MarketAnslysisSignal, ui->wndMarketView,
            &TZ_QMarketView::showStockCode);
    connect(ui->wndSweepPos, &TZDialog_SweepPos::MarketAnslysisSignal, ui->wndMarketView,
            &TZ_QMarketView::showStockCode);
    loadHotKeys();
    ui->tabStockTrade->setAttribute(Qt::WA_StyledBackground, true);
    ui->tabQueryTrade->setAttribute(Qt::WA_StyledBackground, true);
    ui->splitter->setStretchFactor(0, 8);
    ui->splitter->setStretchFactor(1, 1);
    initPrePayMonitor();
    setStyleSheet(TZ_QBiz_InitStyleSheet() + QString::fromUtf8(kModuleStyleSheet));
    // Measured after the style sheet is set, because its larger fonts enter the size hints that
    // the minimum size is taken from.
    keepPanesWhole();
    loginOk = true;
    setFocusPolicy(Qt::StrongFocus);
    equitydesk::reEntrustMode = readReEntrustMode(QCoreApplication::applicationDirPath());
}

TZDialog_equitydesk::~TZDialog_equitydesk()
{
    // After an unsuccessful login the store was never made; deleting the null pointer does
    // nothing.
    delete prePayStore;
    delete ui;
}

void TZDialog_equitydesk::keepPanesWhole()
{
    // the button rows under the query lists scroll sideways with a bar of their own
    for (QScrollArea* row : ui->tabQueryTrade->findChildren<QScrollArea*>())
        ScrollRowKeeper::keep(row);
    // the entry forms keep the size their fields need: the chart above gives way
    QWidget* entry = ui->tabStockTrade;
    // Takes the larger value of each dimension: a hint of 400 x 300 and a set minimum of 420 x 250
    // give 420 x 300.
    const QSize needed = entry->minimumSizeHint().expandedTo(entry->minimumSize());
    entry->setMinimumSize(needed);
    // The maximum is only ever raised: with 420 needed, a maximum of 380 becomes 420 and one of
    // 600 stays. A maximum below the minimum could not be honoured.
    entry->setMaximumWidth(std::max(entry->maximumWidth(), needed.width()));
}

bool TZDialog_equitydesk::formBuilt() const
{
    return ui->tabStockTrade != nullptr;
}

bool TZDialog_equitydesk::isLoggedIn() const
{
    // The pointer and the index are checked before the array is read; a valid index runs from 0 to
    // m_nAccountInfoCount - 1. A trade server id below 1 counts as not logged in even when account
    // records are present.
    if (!m_pAccountInfo || m_nTradeServerId < 1 || m_nCurAccountIndex < 0 || m_nCurAccountIndex >= m_nAccountInfoCount)
        return false;
    const CTZTradeAccountEntry& entry = m_pAccountInfo[m_nCurAccountIndex];
    return entry.account != nullptr && entry.accountCount > 0;
}

int TZDialog_equitydesk::readReEntrustMode(const QString& programFolder)
{
    QSettings settings(programFolder + "/config/OEMSET.ini", QSettings::IniFormat);
    // A value that is not a number also gives 0, since toInt() returns 0 when it cannot convert.
    return settings.value("/System/ReEntrust", 0).toInt();
}

void TZDialog_equitydesk::loadHotKeys()
{
    void* block = nullptr;
    int count = 0;
    // The call hands back a block and its record count through the references. applyHotKeys()
    // copies the key codes and converts the names to strings of its own, so the block can be
    // released right afterwards.
    TZ_GetHotKey(0, block, count, 0);
    applyHotKeys(static_cast<const TZ_struHotKey*>(block), count);
    TZ_TradeSet_ReleasePtr(block, true);
}

void TZDialog_equitydesk::applyHotKeys(const TZ_struHotKey* records, int count)
{
    // A null block skips the loop whatever the count says, which leaves the present hot keys
    // unchanged.
    for (int i = 0; records && i < count; ++i) {
        equitydesk::HotKey* key = equitydesk::hotKeyOf(records[i].id);
        if (!key)
            continue;
        key->code = records[i].key;
        // The name may fill its array without a closing zero, so its length is bounded by the
        // array size.
        key->text = win32::fromGbk(records[i].name, int(strnlen(records[i].name, sizeof(records[i].name))));
    }
}

void TZDialog_equitydesk::initPrePayMonitor()
{
    // The pre-placed order store and its start and indicator ticks join here with the store;
    // the entry dialogs connect their codes to the chart and the log view its newest entries.
    ui->tabStockTrade->setCurrentIndex(kQuickOrderTab);
    ui->tabQueryTrade->setCurrentIndex(0);

    auto* corner = new QWidget(ui->tabQueryTrade);
    corner->setAttribute(Qt::WA_StyledBackground, true);
    corner->setStyleSheet("border:none;");
    auto* layout = new QHBoxLayout(corner);
    layout->setContentsMargins(0, 0, 0, 0);
    monitorIndicator = new QLabel(corner);
    monitorIndicator->setFixedSize(150, 20);
    monitorIndicator->setStyleSheet("font: 14px \"黑体\";color:red;");
    layout->addWidget(monitorIndicator);
    auto* toggleHint = new QLabel(QStringLiteral("F12显示/隐藏"), corner);
    toggleHint->setFixedSize(100, 20);
    layout->addWidget(toggleHint);
    ui->tabQueryTrade->setCornerWidget(corner, Qt::TopRightCorner);
    connect(ui->tabLog, &CTZWnd_LogQuery::newLogSignal, this, &TZDialog_equitydesk::showRealTradeInfo);
    // the line follows the window's width, never sets it
    ui->labelRealTradeInfo->setSizePolicy(QSizePolicy::Ignored, ui->labelRealTradeInfo->sizePolicy().verticalPolicy());
    // Sends the label's resize and show events to eventFilter(), which fits the text to the new
    // width.
    ui->labelRealTradeInfo->installEventFilter(this);

    // The store must exist before the two panes below are given it. It has no parent, so the
    // destructor deletes it.
    prePayStore = new CTZ_PrePayDataManager;
    prePayStore->SetMainWnd(win32::handleOf(this));
    ui->wndPrePay->setPrePayManager(prePayStore);
    connect(ui->wndPrePay, &TZDialog_PrePay::MarketAnslysisSignal, ui->wndMarketView, &TZ_QMarketView::showStockCode);
    auto* prePayLayout = new QVBoxLayout(ui->tabPrePay);
    prePayLayout->setContentsMargins(0, 0, 0, 0);
    prePayView = new CTZWnd_QueryPrePay(ui->tabPrePay);
    prePayLayout->addWidget(prePayView);
    // The view also gets the window handle of the entry pane, besides the store both work on.
    prePayView->setPrePayManager(prePayStore, win32::handleOf(ui->wndPrePay));
    connect(&monitorStartTimer, &QTimer::timeout, this, [this] { onMonitorStartTick(); });
    connect(&monitorIndicatorTimer, &QTimer::timeout, this, [this] { onMonitorIndicatorTick(); });
    monitorIndicator->hide();
    monitorStartTimer.start(500);
}

void TZDialog_equitydesk::onMonitorStartTick()
{
    // InitFilePath() is tried only while the store has no path. When it fails the timer keeps
    // running and the next attempt follows 500 ms later; when it succeeds the timer stops, so the
    // load below runs once.
    if (!prePayStore || prePayStore->IsInitPath() || !prePayStore->InitFilePath())
        return;
    monitorStartTimer.stop();
    prePayStore->LoadPrePayData();
    monitorIndicatorTimer.start(1000);
}

void TZDialog_equitydesk::onMonitorIndicatorTick()
{
    // Checked on each tick, so the indicator disappears within about a second of the last waiting
    // order and comes back when a new one is placed.
    if (!prePayStore || !prePayStore->HasUnTriggered()) {
        monitorIndicator->hide();
        return;
    }
    monitorIndicator->setText(QStringLiteral(" 预埋单自动监控中") + QString(indicatorPhase, QLatin1Char('.')));
    monitorIndicator->show();
    // Runs 1, 2, 3, 1, so the text ends in one, two, three and again one dot. The label has a
    // fixed size and does not move with it.
    indicatorPhase = indicatorPhase % 3 + 1;
}

QString TZDialog_equitydesk::realTradeInfoText(const TZ_struLog& record)
{
    QString message = win32::fromGbk(record.message, int(strnlen(record.message, sizeof(record.message))));
    // Done on the message alone, before the time is put in front, so the colons of the time stay
    // as they are. Both kinds of comma become three spaces.
    message.replace(QLatin1Char(':'), QStringLiteral("："));
    message.replace(QLatin1Char(','), QStringLiteral("   "));
    message.replace(QStringLiteral("，"), QStringLiteral("   "));
    const int date = record.date;
    const int time = record.time;
    const QString dateText = QString::asprintf("%d-%.2d-%.2d", date / 10000, date / 100 % 100, date % 100);
    // The time is one number of hours, minutes, seconds and milliseconds: 93015250 gives 9, then
    // 3015250 / 100000 = 30, 15250 / 1000 = 15 and 250, shown as 09:30:15.250. The date is split
    // in the same way by tens of thousands and hundreds.
    const QString timeText = QString::asprintf("%.2d:%.02d:%.02d.%03d", time / 10000000, time % 10000000 / 100000,
                                               time % 100000 / 1000, time % 1000);
    return QString(" %1  %2").arg(dateText, timeText) + "   " + message;
}

void TZDialog_equitydesk::showRealTradeInfo(std::vector<TZ_struLog> vecFliterLogData)
{
    // Only the front entry is shown, and an empty list clears the line.
    realTradeLine = vecFliterLogData.empty() ? QString() : realTradeInfoText(vecFliterLogData.front());
    showRealTradeLine();
}

void TZDialog_equitydesk::showRealTradeLine()
{
    QLabel* label = ui->labelRealTradeInfo;
    // a long line (a trigger, a refusal) is cut where the window ends instead of widening it
    const int room = label->contentsRect().width();
    // While the label is hidden or has no width the whole text is set; the show or resize event
    // that follows calls this again and cuts it. The cut always starts from realTradeLine, so a
    // widened window brings back what was hidden.
    label->setText(label->isVisible() && room > 0
                       ? label->fontMetrics().elidedText(realTradeLine, Qt::ElideRight, room)
                       : realTradeLine);
    label->setToolTip(realTradeLine);
}

bool TZDialog_equitydesk::eventFilter(QObject* watched, QEvent* event)
{
    if (formBuilt() && watched == ui->labelRealTradeInfo
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        showRealTradeLine();
    return QWidget::eventFilter(watched, event);
}

void TZDialog_equitydesk::toggleTradeArea()
{
    if (tradeAreaHidden) {
        ui->wndTradeView->show();
        tradeAreaHidden = false;
    } else {
        ui->wndTradeView->hide();
        tradeAreaHidden = true;
        // Hidden widgets cannot hold the keyboard focus, so the chart takes it and key presses
        // keep a receiver.
        ui->wndMarketView->setFocus(Qt::OtherFocusReason);
    }
}

void TZDialog_equitydesk::keyPressEvent(QKeyEvent* event)
{
    if (!formBuilt()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // a key the quick order dialog leaves unhandled comes back up here: not again
    if (!forwardingKey && equitydesk::hotKeyIdOf(event->key()) != 0
        && ui->tabStockTrade->currentIndex() == kQuickOrderTab) {
        if (QWidget* quickOrder = ui->tabStockTrade->widget(kQuickOrderTab)) {
            forwardingKey = true;
            // The dialog gets a copy, because the original is still needed for the F12 test and
            // the base class below, and a receiver may change its accepted state.
            QKeyEvent copy(*event);
            QCoreApplication::sendEvent(quickOrder, &copy);
            forwardingKey = false;
        }
    }
    // With F12 set as a hot key, a press the dialog leaves unhandled re-enters here with
    // forwardingKey set and is skipped; the outer call then toggles once instead of twice.
    if (!forwardingKey && event->key() == Qt::Key_F12)
        toggleTradeArea();
    QWidget::keyPressEvent(event);
}

void TZDialog_equitydesk::fillFromHolding(const char* record)
{
    const int tab = ui->tabStockTrade->currentIndex();
    // The pre-placed tab takes no holdings from here, so a record that arrives while it is current
    // is dropped.
    if (tab != kQuickOrderTab && tab != kSweepTab)
        return;
    // A tab that does not implement TZ_QEntryTab gives null and is passed over.
    if (auto* entry = dynamic_cast<TZ_QEntryTab*>(ui->tabStockTrade->widget(tab)))
        entry->fillFromHolding(record);
}

bool TZDialog_equitydesk::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType != "windows_generic_MSG")
        return QWidget::nativeEvent(eventType, message, result);
    const MSG* msg = static_cast<const MSG*>(message);
    if (!msg)
        return false;
    // the login dialog runs its own event loop before the form exists: nothing to act on yet
    if (!formBuilt())
        return QWidget::nativeEvent(eventType, message, result);
    switch (msg->message) {
    case WM_TRADESET_CHANGED:
        loadHotKeys();
        // Posted rather than sent, so the dialog handles it from the message queue, after the hot
        // keys above have been replaced.
        if (QWidget* quickOrder = ui->tabStockTrade->widget(kQuickOrderTab))
            PostMessage(win32::handleOf(quickOrder), WM_TRADESET_CHANGED, 0, 0);
        return true;
    case equitydesk::WM_SHOW_PREPLACED_ORDERS:
        if (msg->wParam != equitydesk::kShowPrePlacedOrdersOnly) {
            ui->tabStockTrade->setCurrentIndex(kPrePayEntryTab);
            // Draws the new tab at once instead of waiting for the next pass of the event loop.
            ui->tabStockTrade->repaint();
        }
        ui->tabQueryTrade->setCurrentIndex(kPrePayQueryTab);
        ui->tabQueryTrade->repaint();
        return true;
    case equitydesk::WM_TOGGLE_TRADE_AREA:
        toggleTradeArea();
        return true;
    case equitydesk::WM_QUICK_ORDER_FILL:
        // wParam carries the address of the record, which the sender must keep alive at least
        // until this handler returns.
        if (msg->wParam != 0)
            fillFromHolding(reinterpret_cast<const char*>(msg->wParam));
        return true;
    default:
        return QWidget::nativeEvent(eventType, message, result);
    }
}
