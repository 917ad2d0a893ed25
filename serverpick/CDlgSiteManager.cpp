/*
 * Lets the user choose, edit and measure market and trade sites, working on vectors loaded in the
 * constructor that Save writes back if they differ from the copies kept there. Refilling a list
 * selects an entry, and that selection drives the rest: it sets PreConnect, starts a speed test
 * and, for market sites, relinks the servers. Test answers come back as window messages through
 * nativeEvent and set the mark beside the list. A market row is the index into its vector, while a
 * trade row carries its index as item data because that list is filtered. Flags silence the
 * selection slots during refills.
 */
#include "serverpick/CDlgSiteManager.h"
#include "ui_CDlgSiteManager.h"

#include "include/AnswerHead.h"
#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "include/WindowMessageIds.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "serverpick/CDlgSiteEdit.h"
#include "serverpick/CDlgSiteSpeed.h"
#include "serverpick/MarketSiteCalls.h"
#include "serverpick/SiteServerRecords.h"
#include "serverpick/SiteMessageBox.h"
#include "serverpick/TZSiteSetApi.h"

#include <QTimerEvent>
#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Linking, adding and deleting a market site loop over this list, so a change reaches the servers
// of all four types.
const TZDCMARKET_TYPE marketTypes[] = {TZDCMARKET_STOCK, TZDCMARKET_FUTURE, TZDCMARKET_OPTION, TZDCMARKET_HKSTOCK};

constexpr int speedRequestMark = 2000000;
// ChooseTradeSite repeats the trade test at this interval; the market test has no timer.
constexpr int tradeSpeedIntervalMs = 3000;

QString gbkText(const char* field, int size)
{
    return win32::fromGbk(field, size);
}

// The first 127 bytes decide, as in the server records.
bool sameText(const char* a, const char* b)
{
    // Comparison ends at the terminating zero, so bytes behind it do not matter here, unlike in
    // the memcmp tests of RefusedAsDuplicate and sameBytes.
    return std::strncmp(a, b, 127) == 0;
}

// count and recordSize must describe the record array passed along with this head. Fields not set
// here go out as zero.
MarketRequestHead speedRequestHead(int dataType, int count, int recordSize, int message, HWND window)
{
    MarketRequestHead head;
    std::memset(&head, 0, sizeof head);
    head.size = MARKET_REQUEST_HEAD_SIZE;
    head.dataType = dataType;
    head.codeCount = count;
    head.recordSize = recordSize;
    head.replyMessage = message;
    head.replyWindow = window;
    head.value93 = speedRequestMark;
    return head;
}

// A text in the local code page as a zeroed field of the record's width.
template <size_t N>
void setGbk(char (&field)[N], size_t maxBytes, const QString& text)
{
    // The whole field is cleared because RefusedAsDuplicate and Save compare raw bytes: leftovers
    // behind a shorter text would make equal texts differ.
    std::memset(field, 0, N);
    // The size handed over is maxBytes + 1, capped at the field width: 127 gives 128 in a field of
    // at least 128 bytes, and N in a narrower one.
    win32::copyGbk(field, static_cast<int>(std::min(maxBytes + 1, N)), text);
}

// Any of the low four bits of UsingType marks a domain name.
template <typename Site>
void loadEditor(CDlgSiteEdit& editor, const Site& site)
{
    editor.SetSiteInfo(gbkText(site.Name, sizeof site.Name), (site.UsingType & 0xF) != 0,
                       gbkText(site.Address, sizeof site.Address), site.Port);
}

// Order and each byte count, so a moved PreConnect alone makes two lists differ. Empty lists skip
// memcmp, as data() may be null for them.
template <typename Records>
bool sameBytes(const Records& a, const Records& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(typename Records::value_type)) == 0);
}

} // namespace

CDlgSiteManager::CDlgSiteManager(int accountType, QWidget* parent)
    : CSiteDialogFrame(parent)
    , ui(new Ui::CDlgSiteManager)
    , accountType(accountType)
{
    ui->setupUi(body());
    QMetaObject::connectSlotsByName(this);
    adoptForm();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    TZ_GetMarketSiteInfo(marketSites);
    TZ_GetMarketSiteConfig(marketFastest);
    // These baselines are taken before the lists below are filled, since filling selects a site
    // and may move PreConnect; such a move then counts as a change in Save.
    savedMarketSites = marketSites;
    savedMarketFastest = marketFastest;

    // Without any trade site the market side is still set up in full.
    TZ_GetTradeSiteInfo(tradeSites, accountType);
    TZ_GetTradeSiteConfig(tradeFastest, tradeAutoRouting);
    savedTradeSites = tradeSites;
    savedTradeFastest = tradeFastest;
    savedTradeAutoRouting = tradeAutoRouting;

    // The slots are connected already. While ready is false, filling the place and system lists
    // does not refill the trade list at each step; FillTradeList runs once at the end, when both
    // filters are set.
    ready = false;
    FindLinkedMarketSite();
    FindLinkedTradeSite();
    FillPlaceAndSystemLists();
    if (linkedTradeIndex >= 0) {
        const TZ_TradeInfo& linked = tradeSites[static_cast<size_t>(linkedTradeIndex)];
        ui->cmBox_Place->setCurrentText(gbkText(linked.ServerRoom, sizeof linked.ServerRoom));
        ui->cmBox_SysType->setCurrentText(gbkText(linked.TradingCenter, sizeof linked.TradingCenter));
    }
    // The servers stand on the linked site already: choosing it must not break their link.
    relinkOnMarketChoice = false;
    FillMarketList(linkedMarketIndex);
    relinkOnMarketChoice = true;
    // Without a linked site the list still shows its first one: its mark is measured as
    // well, else a working site would keep the mark of a dead one.
    if (linkedMarketIndex < 0 && IsMarketIndex(ui->cmBox_Market->currentIndex()))
        StartMarketSpeedTest();
    FillTradeList(linkedTradeIndex);

    ui->ckBox_MFast->setChecked(marketFastest);
    ui->ckBox_TFast->setChecked(tradeFastest);
    ui->ckBox_AutoLink->setChecked(tradeAutoRouting);
    SetMarketButtons(-1);
    SetTradeButtons();
    UpdateSpeedButton();
    ready = true;
}

CDlgSiteManager::~CDlgSiteManager()
{
    if (tradeTimerId != -1)
        killTimer(tradeTimerId);
    delete ui;
}

// Matches the servers' current links against marketSites by port, address and name. The first
// server that finds a site decides, and the result stays -1 if none does or the query fails.
void CDlgSiteManager::FindLinkedMarketSite()
{
    linkedMarketIndex = -1;
    serverpick::MarketSiteCalls& calls = serverpick::MarketSiteCalls::current();
    CTZDCMarketServerInfo* servers = nullptr;
    int* states = nullptr;
    int count = 0;
    if (calls.GetAllLinkServer(servers, states, count) == 0 && servers) {
        for (int s = 0; s < count && linkedMarketIndex < 0; ++s) {
            for (size_t k = 0; k < marketSites.size(); ++k) {
                const TZ_MarketInfo& site = marketSites[k];
                if (site.Port == servers[s].port && sameText(site.Address, servers[s].address) &&
                    sameText(site.Name, servers[s].name)) {
                    linkedMarketIndex = static_cast<int>(k);
                    break;
                }
            }
        }
    }
    // Both arrays are released whether or not the query succeeded or a site matched, so new exits
    // must not be added above this point.
    void* rawServers = servers;
    void* rawStates = states;
    calls.ReleaseData(rawServers, true);
    calls.ReleaseData(rawStates, true);
}

// The last linked server of the account type that finds its site decides.
void CDlgSiteManager::FindLinkedTradeSite()
{
    linkedTradeIndex = -1;
    CTZDCTradeServerInfo* servers = nullptr;
    int* states = nullptr;
    int count = 0;
    if (TZ_DCTradeGetAllLinkServer(servers, states, count) == 0 && servers) {
        for (int s = 0; s < count; ++s) {
            if (servers[s].accountType != accountType)
                continue;
            for (size_t k = 0; k < tradeSites.size(); ++k) {
                const TZ_TradeInfo& site = tradeSites[k];
                if (site.Port == servers[s].port && site.AccountType == servers[s].accountType &&
                    sameText(site.Address, servers[s].address) && sameText(site.Name, servers[s].name)) {
                    // The break leaves only the site loop, so a later server overrides an earlier
                    // one: if server 0 finds site 4 and server 2 finds site 1, the result is 1.
                    linkedTradeIndex = static_cast<int>(k);
                    break;
                }
            }
        }
    }
    TZ_DCTrade_ReleasePointer(servers, true);
    TZ_DCTrade_ReleasePointer(states, true);
}

void CDlgSiteManager::FillPlaceAndSystemLists()
{
    if (tradeSites.empty())
        return;
    // The sets drop duplicates and sort, so each place and each system of this account type
    // appears once, in QString order. Sites of other account types add no entries.
    std::set<QString> places;
    std::set<QString> systems;
    for (const auto& site : tradeSites) {
        if (site.AccountType != accountType)
            continue;
        places.insert(gbkText(site.ServerRoom, sizeof site.ServerRoom));
        systems.insert(gbkText(site.TradingCenter, sizeof site.TradingCenter));
    }
    for (const auto& place : places)
        ui->cmBox_Place->addItem(place);
    for (const auto& system : systems)
        ui->cmBox_SysType->addItem(system);
}

bool CDlgSiteManager::IsMarketIndex(int index) const
{
    return index >= 0 && index < static_cast<int>(marketSites.size());
}

bool CDlgSiteManager::IsTradeIndex(int index) const
{
    return index >= 0 && index < static_cast<int>(tradeSites.size());
}

// Returns an index into tradeSites, not a row: with the filter active, row 0 may stand for site 7.
// With nothing selected it gives -1, which IsTradeIndex rejects.
int CDlgSiteManager::CurrentTradeSite() const
{
    if (ui->cmBox_Trade->currentIndex() < 0)
        return -1;
    const QVariant data = ui->cmBox_Trade->currentData(Qt::UserRole);
    return data.isValid() ? data.toInt() : -1;
}

// Rows are added in vector order without a filter, so row k is marketSites[k], and other methods
// use the combo's index directly. A negative select only rebuilds the list and makes no choice.
void CDlgSiteManager::FillMarketList(int select)
{
    // clear() and the first addItem move the current index and fire the slot. The flag makes
    // ChooseMarketSite ignore that, else the servers would be relinked to an entry nobody chose.
    fillingMarket = true;
    ui->cmBox_Market->clear();
    for (const auto& site : marketSites)
        ui->cmBox_Market->addItem(gbkText(site.Name, sizeof site.Name));
    fillingMarket = false;
    if (select >= 0) {
        // Through -1, so that selecting the entry that is current already is a choice too.
        ui->cmBox_Market->setCurrentIndex(-1);
        ui->cmBox_Market->setCurrentIndex(select);
    }
}

// select is an index into tradeSites. A valid one brings its own room and trading center as the
// filter in place of the combos' texts, so an added or edited site is found whatever they show.
void CDlgSiteManager::FillTradeList(int select)
{
    QString place = ui->cmBox_Place->currentText();
    QString system = ui->cmBox_SysType->currentText();
    if (IsTradeIndex(select)) {
        const TZ_TradeInfo& site = tradeSites[static_cast<size_t>(select)];
        place = gbkText(site.ServerRoom, sizeof site.ServerRoom);
        system = gbkText(site.TradingCenter, sizeof site.TradingCenter);
    }
    fillingTrade = true;
    ui->cmBox_Trade->clear();
    int position = -1;
    for (size_t k = 0; k < tradeSites.size(); ++k) {
        const TZ_TradeInfo& site = tradeSites[k];
        if (site.AccountType != accountType || gbkText(site.ServerRoom, sizeof site.ServerRoom) != place ||
            gbkText(site.TradingCenter, sizeof site.TradingCenter) != system)
            continue;
        // The row is noted before the item is added, when count() is the row it will get. If sites
        // 2, 5 and 7 pass the filter and select is 5, position becomes 1.
        if (static_cast<int>(k) == select)
            position = ui->cmBox_Trade->count();
        ui->cmBox_Trade->addItem(gbkText(site.Name, sizeof site.Name), static_cast<int>(k));
    }
    fillingTrade = false;
    // Going through -1 makes the next selection a change even if that row is current already, so
    // ChooseTradeSite runs. Without the wanted site the first row is chosen.
    ui->cmBox_Trade->setCurrentIndex(-1);
    if (position >= 0)
        ui->cmBox_Trade->setCurrentIndex(position);
    else if (ui->cmBox_Trade->count() == 0)
        ShowMark(ui->lb_Trade, false);
    else
        ui->cmBox_Trade->setCurrentIndex(0);
}

void CDlgSiteManager::on_cmBox_Market_currentIndexChanged(int index)
{
    ChooseMarketSite(index);
}

// The single path for a market choice, by the user or by FillMarketList. An index of -1, which
// FillMarketList passes through, ends at the range test without touching servers or PreConnect.
void CDlgSiteManager::ChooseMarketSite(int index)
{
    if (fillingMarket)
        return;
    SetMarketButtons(index);
    if (!IsMarketIndex(index))
        return;
    // The mark starts as bad and turns good only when an answer rates this site 1, so the result
    // of the previous site is not shown for the new one.
    ShowMark(ui->lb_Market, false);
    if (relinkOnMarketChoice)
        LinkMarketServers(index);
    // Leaves exactly one site with PreConnect 1. As this is part of the record, Save sees a
    // changed choice as a changed list.
    for (size_t k = 0; k < marketSites.size(); ++k)
        marketSites[k].PreConnect = static_cast<int>(k) == index ? 1 : 0;
    linkedMarketIndex = index;
    StartMarketSpeedTest();
}

// Each server takes the new list and reconnects to the chosen entry; it keeps its caches
// and re-subscribes every code after the reconnect, so no window loses its data.
void CDlgSiteManager::LinkMarketServers(int start)
{
    if (marketSites.empty())
        return;
    std::vector<CTZDCMarketServerInfo> records;
    for (const auto& site : marketSites)
        records.push_back(MarketServerRecord(site, TZDCMARKET_STOCK));
    serverpick::MarketSiteCalls& calls = serverpick::MarketSiteCalls::current();
    for (TZDCMARKET_TYPE type : marketTypes) {
        // The records are built once and only their market type is rewritten before each call, so
        // the four server types get the same sites in the same order. start is therefore valid for
        // each type.
        for (auto& record : records)
            record.marketType = type;
        calls.CreateServer(type, records.data(), static_cast<int>(records.size()), start);
    }
}

void CDlgSiteManager::EndAllMarketServers()
{
    serverpick::MarketSiteCalls& calls = serverpick::MarketSiteCalls::current();
    CTZDCMarketServerAccountInfo* servers = nullptr;
    int count = 0;
    if (calls.GetServerAccoutInfo(servers, count, 0) == 0 && servers) {
        for (int i = 0; i < count; ++i)
            calls.EndServer(servers[i].serverId);
    }
    void* raw = servers;
    calls.ReleaseData(raw, true);
}

// Asks the servers for their current links instead of using linkedMarketIndex, which
// ChooseMarketSite sets on a choice without waiting for a link.
bool CDlgSiteManager::IsLinkedMarketSite(const TZ_MarketInfo& site)
{
    serverpick::MarketSiteCalls& calls = serverpick::MarketSiteCalls::current();
    CTZDCMarketServerInfo* servers = nullptr;
    int* states = nullptr;
    int count = 0;
    bool linked = false;
    if (calls.GetAllLinkServer(servers, states, count) == 0 && servers) {
        for (int s = 0; s < count && !linked; ++s) {
            linked = servers[s].port == site.Port && sameText(servers[s].address, site.Address) &&
                     sameText(servers[s].name, site.Name);
        }
    }
    void* rawServers = servers;
    void* rawStates = states;
    calls.ReleaseData(rawServers, true);
    calls.ReleaseData(rawStates, true);
    return linked;
}

void CDlgSiteManager::on_cmBox_Trade_currentIndexChanged(int index)
{
    ChooseTradeSite(index);
}

// Unlike a market choice, this relinks no server: it moves PreConnect, measures at once and then
// repeats the measurement by timer.
void CDlgSiteManager::ChooseTradeSite(int index)
{
    if (fillingTrade)
        return;
    SetTradeButtons();
    const int site = CurrentTradeSite();
    if (index < 0 || !IsTradeIndex(site))
        return;
    // The old timer is stopped first, so just one runs, and its next test comes a full interval
    // after the test started for this choice.
    if (tradeTimerId != -1) {
        killTimer(tradeTimerId);
        tradeTimerId = -1;
    }
    ShowMark(ui->lb_Trade, false);
    for (size_t k = 0; k < tradeSites.size(); ++k) {
        // Sites of other account types keep their own PreConnect, since tradeSites may hold
        // several types and each has its own preselected site.
        if (tradeSites[k].AccountType == accountType)
            tradeSites[k].PreConnect = 0;
    }
    tradeSites[static_cast<size_t>(site)].PreConnect = 1;
    StartTradeSpeedTest();
    tradeTimerId = startTimer(tradeSpeedIntervalMs, Qt::CoarseTimer);
}

void CDlgSiteManager::on_cmBox_Place_currentIndexChanged(int)
{
    if (ready)
        FillTradeList(-1);
}

void CDlgSiteManager::on_cmBox_SysType_currentIndexChanged(int)
{
    if (ready)
        FillTradeList(-1);
}

void CDlgSiteManager::SetMarketButtons(int index)
{
    // An index outside the list, such as the constructor's -1, stands for the combo's current
    // entry. If that is invalid too, the buttons keep their state, and the click slots test the
    // index again themselves.
    const int site = IsMarketIndex(index) ? index : ui->cmBox_Market->currentIndex();
    if (!IsMarketIndex(site))
        return;
    const bool userSite = (marketSites[static_cast<size_t>(site)].UsingType & SITE_USING_USER_ADDED) != 0;
    ui->btn_MModify->setEnabled(userSite);
    ui->btn_MDelete->setEnabled(userSite);
}

void CDlgSiteManager::SetTradeButtons()
{
    const int site = CurrentTradeSite();
    if (!IsTradeIndex(site))
        return;
    const bool userSite = (tradeSites[static_cast<size_t>(site)].UsingType & SITE_USING_USER_ADDED) != 0;
    ui->btn_TModify->setEnabled(userSite);
    ui->btn_TDelete->setEnabled(userSite);
}

// Manual site measuring is offered only while both trade switches are off; the market switch has
// no influence. The constructor calls this itself because setChecked does not emit clicked.
void CDlgSiteManager::UpdateSpeedButton()
{
    ui->btn_SiteSpeed->setEnabled(!ui->ckBox_TFast->isChecked() && !ui->ckBox_AutoLink->isChecked());
}

void CDlgSiteManager::on_ckBox_MFast_clicked(bool checked)
{
    marketFastest = checked;
}

void CDlgSiteManager::on_ckBox_TFast_clicked(bool checked)
{
    tradeFastest = checked;
    UpdateSpeedButton();
}

void CDlgSiteManager::on_ckBox_AutoLink_clicked(bool checked)
{
    tradeAutoRouting = checked;
    UpdateSpeedButton();
}

// Measures the whole market list in one request, not just the chosen site. The head names this
// window and WM_MARKET_SPEED_RESULT, and nativeEvent passes the answer on.
void CDlgSiteManager::StartMarketSpeedTest()
{
    if (marketSites.empty())
        return;
    std::vector<CTZDCMarketServerInfo> records;
    // Each site keeps its own MarketType here, while LinkMarketServers overwrites the type for
    // each server kind.
    for (const auto& site : marketSites)
        records.push_back(MarketServerRecord(site, site.MarketType));
    MarketRequestHead head = speedRequestHead(DATATYPE_MARKET_SPEED, static_cast<int>(records.size()),
                                              sizeof(CTZDCMarketServerInfo), WM_MARKET_SPEED_RESULT,
                                              win32::handleOf(this));
    serverpick::MarketSiteCalls::current().SpeedServer(records.data(), static_cast<int>(records.size()),
                                                        reinterpret_cast<char*>(&head));
}

void CDlgSiteManager::StartTradeSpeedTest()
{
    std::vector<CTZDCTradeServerInfo> records;
    // The head's count is that of the filtered records: with ten sites, three of them of this
    // account type, it is 3. With none, no request is sent.
    for (const auto& site : tradeSites) {
        if (site.AccountType == accountType)
            records.push_back(TradeServerRecord(site));
    }
    if (records.empty())
        return;
    MarketRequestHead head = speedRequestHead(TRADE_SPEED_DATA_TYPE, static_cast<int>(records.size()),
                                              sizeof(CTZDCTradeServerInfo), WM_TRADE_SPEED_RESULT,
                                              win32::handleOf(this));
    TZ_DCTradeSpeedServer(records.data(), static_cast<int>(records.size()), reinterpret_cast<char*>(&head));
}

// Registers the window that nativeEvent forwards speed answers to. on_btn_SiteSpeed_clicked clears
// it after the speed dialog ends.
void CDlgSiteManager::SetSpeedWnd(HWND wnd)
{
    speedWindow = wnd;
    speedWindowSet = true;
}

// Only the registered window may restart the tests; a call with another handle does nothing.
void CDlgSiteManager::ReSpeedServer(HWND wnd)
{
    if (wnd != speedWindow)
        return;
    StartMarketSpeedTest();
    StartTradeSpeedTest();
}

void CDlgSiteManager::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == tradeTimerId) {
        StartTradeSpeedTest();
        return;
    }
    CSiteDialogFrame::timerEvent(event);
}

bool CDlgSiteManager::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType == "windows_generic_MSG" && message) {
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_MARKET_SPEED_RESULT || msg->message == WM_TRADE_SPEED_RESULT) {
            // wParam carries the address of the answer head. This dialog handles the answer before
            // forwarding it, and the message still goes to the base class afterwards.
            if (msg->message == WM_MARKET_SPEED_RESULT)
                OnMarketSpeedAnswer(reinterpret_cast<const char*>(msg->wParam));
            else
                OnTradeSpeedAnswer(reinterpret_cast<char*>(msg->wParam));
            // PostMessage returns before the other window has handled the message, so the block
            // behind wParam has to stay valid beyond this call.
            if (speedWindowSet && speedWindow)
                PostMessage(speedWindow, msg->message, msg->wParam, msg->lParam);
        }
    }
    return CSiteDialogFrame::nativeEvent(eventType, message, result);
}

// The head only tells that results are ready; the records come from GetSpeedData and are searched
// for the site selected now, which may differ from the one selected when the test began.
void CDlgSiteManager::OnMarketSpeedAnswer(const char* head)
{
    const int index = ui->cmBox_Market->currentIndex();
    if (!head || ui->cmBox_Market->count() == 0 || !IsMarketIndex(index))
        return;
    AnswerHead answer;
    // Copying instead of casting makes the alignment of the buffer irrelevant; the records below
    // are read the same way.
    std::memcpy(&answer, head, sizeof answer);
    if (answer.result != 0 || answer.id != DATATYPE_MARKET_SPEED)
        return;
    serverpick::MarketSiteCalls& calls = serverpick::MarketSiteCalls::current();
    char* data = nullptr;
    int count = 0;
    calls.GetSpeedData(data, count);
    const TZ_MarketInfo& site = marketSites[static_cast<size_t>(index)];
    for (int i = 0; data && i < count; ++i) {
        SpeedTestRecord record;
        std::memcpy(&record, data + i * sizeof(SpeedTestRecord), sizeof record);
        if (record.server.port == site.Port && sameText(record.server.address, site.Address) &&
            sameText(record.server.name, site.Name)) {
            // If no record matches the selected site, the mark stays as it was.
            ShowMark(ui->lb_Market, record.rating == 1);
            break;
        }
    }
    // The early returns all lie above the fetch, so data is released on each path that obtained
    // it.
    void* raw = data;
    calls.ReleaseData(raw, true);
}

// Works like the market answer, but the records are fetched through the head, and the account type
// must match as well. As the timer repeats the test, the mark can change in both directions while
// a site stays selected.
void CDlgSiteManager::OnTradeSpeedAnswer(char* head)
{
    const int site = CurrentTradeSite();
    if (!head || ui->cmBox_Trade->count() == 0 || !IsTradeIndex(site))
        return;
    AnswerHead answer;
    std::memcpy(&answer, head, sizeof answer);
    if (answer.result != 0 || answer.id != TRADE_SPEED_DATA_TYPE)
        return;
    char* data = nullptr;
    int count = 0;
    TZ_DCTradeGetSpeedData(head, 0, data, count, 0);
    const TZ_TradeInfo& chosen = tradeSites[static_cast<size_t>(site)];
    for (int i = 0; data && i < count; ++i) {
        TradeSpeedTestRecord record;
        std::memcpy(&record, data + i * sizeof(TradeSpeedTestRecord), sizeof record);
        if (record.site.port == chosen.Port && record.site.accountType == chosen.AccountType &&
            sameText(record.site.address, chosen.Address) && sameText(record.site.name, chosen.Name)) {
            ShowMark(ui->lb_Trade, record.rating == 1);
            break;
        }
    }
    TZ_DCTrade_ReleasePointer(data, true);
}

void CDlgSiteManager::ShowMark(QLabel* mark, bool good)
{
    mark->setText(good ? QString::fromUtf8("√") : QStringLiteral("!"));
    mark->setStyleSheet(good ? "color:#007F00; font-weight:bold" : "color:#7F0000; font-weight:bold");
}

void CDlgSiteManager::on_btn_Cancel_clicked()
{
    reject();
}

void CDlgSiteManager::on_btn_MAdd_clicked()
{
    EditSite(true, -1);
}

void CDlgSiteManager::on_btn_TAdd_clicked()
{
    EditSite(false, -1);
}

void CDlgSiteManager::on_btn_MModify_clicked()
{
    const int index = ui->cmBox_Market->currentIndex();
    if (!IsMarketIndex(index)) {
        SiteMessageBox::information(this, QString::fromUtf8("请选择需要修改的站点!"));
        return;
    }
    EditSite(true, index);
}

void CDlgSiteManager::on_btn_TModify_clicked()
{
    const int site = CurrentTradeSite();
    if (!IsTradeIndex(site)) {
        SiteMessageBox::information(this, QString::fromUtf8("请选择需要修改的站点!"));
        return;
    }
    EditSite(false, site);
}

// index -1 adds a site: the editor runs without a parent then, as the installation's did.
void CDlgSiteManager::EditSite(bool market, int index)
{
    CDlgSiteEdit editor(index < 0 ? 0 : 1, index < 0 ? nullptr : this);
    if (index >= 0 && market)
        loadEditor(editor, marketSites[static_cast<size_t>(index)]);
    else if (index >= 0)
        loadEditor(editor, tradeSites[static_cast<size_t>(index)]);
    // Up to here neither vector has changed, so cancelling leaves everything as it was.
    if (editor.exec() != QDialog::Accepted)
        return;
    QString name;
    QString address;
    bool domain = false;
    int port = 0;
    editor.GetSiteInfo(name, domain, address, port);
    // index is passed on unchanged: -1 appends a site, any other value overwrites that entry.
    if (market)
        StoreMarketSite(name, domain, address, port, index);
    else
        StoreTradeSite(name, domain, address, port, index);
}

template <typename Site, typename SameKind>
bool CDlgSiteManager::RefusedAsDuplicate(const std::vector<Site>& sites, const Site& entered, int port, int index,
                                         SameKind sameKind)
{
    // the site being edited does not count; an address is taken only within its own kind
    for (size_t k = 0; k < sites.size(); ++k) {
        if (static_cast<int>(k) == index)
            continue;
        const Site& site = sites[k];
        // sameKind limits the address test alone, while names must be unique in the whole vector.
        // A trade site of another account type thus blocks its name but not its address. The port
        // belongs to the address: one host on ports 8001 and 8002 counts as two sites.
        if (site.Port == port && sameKind(site) && std::memcmp(site.Address, entered.Address, sizeof site.Address) == 0) {
            SiteMessageBox::information(this, QString::fromUtf8("该站点地址已存在，无需重复添加!"));
            return true;
        }
        if (std::memcmp(site.Name, entered.Name, sizeof site.Name) == 0) {
            SiteMessageBox::information(this, QString::fromUtf8("重复的站点名称，操作失败!"));
            return true;
        }
    }
    return false;
}

void CDlgSiteManager::StoreMarketSite(const QString& name, bool domain, const QString& address, int port, int index)
{
    TZ_MarketInfo entered;
    std::memset(&entered, 0, sizeof entered);
    setGbk(entered.Name, 127, name);
    setGbk(entered.Address, 127, address);
    // All market sites are of one kind, so an address with its port may occur once in the whole
    // list.
    if (RefusedAsDuplicate(marketSites, entered, port, index, [](const TZ_MarketInfo&) { return true; }))
        return;
    const int d = domain ? 1 : 0;
    if (index < 0) {
        entered.Port = port;
        entered.DomainFlag = d;
        // UsingType carries two facts: SetMarketButtons tests the user-added bits to allow
        // editing, and the added d marks a domain name for loadEditor.
        entered.UsingType = SITE_USING_USER_ADDED + d;
        marketSites.push_back(entered);
        // The first site is linked as a complete new list; later ones are announced to each server
        // type one by one.
        if (marketSites.size() == 1) {
            LinkMarketServers(0);
        } else {
            serverpick::MarketSiteCalls& calls = serverpick::MarketSiteCalls::current();
            for (TZDCMARKET_TYPE type : marketTypes) {
                CTZDCMarketServerInfo record = MarketServerRecord(entered, type);
                calls.AddServerInfo(type, &record, 1);
            }
        }
        // Selecting the new entry also links the servers to it through ChooseMarketSite: added to
        // three sites, it gets index 3.
        FillMarketList(static_cast<int>(marketSites.size()) - 1);
        return;
    }
    TZ_MarketInfo& site = marketSites[static_cast<size_t>(index)];
    // Only the edited fields are overwritten, so the others, such as MarketType, survive the edit.
    std::memcpy(site.Name, entered.Name, sizeof site.Name);
    std::memcpy(site.Address, entered.Address, sizeof site.Address);
    site.Port = port;
    site.DomainFlag = d;
    site.UsingType = SITE_USING_USER_ADDED + d;
    // This refill is what brings the edit to the servers: it selects the entry again, and
    // LinkMarketServers then hands them the changed list.
    FillMarketList(index);
}

void CDlgSiteManager::StoreTradeSite(const QString& name, bool domain, const QString& address, int port, int index)
{
    TZ_TradeInfo entered;
    std::memset(&entered, 0, sizeof entered);
    setGbk(entered.Name, 127, name);
    setGbk(entered.Address, 127, address);
    const int type = accountType;
    if (RefusedAsDuplicate(tradeSites, entered, port, index,
                           [type](const TZ_TradeInfo& site) { return site.AccountType == type; }))
        return;
    const int d = domain ? 1 : 0;
    // site points to the local record when adding and to the stored one when editing, so the
    // assignments below serve both cases.
    TZ_TradeInfo* site = &entered;
    if (index < 0) {
        setGbk(entered.qsid, 15, QStringLiteral("1"));
    } else {
        site = &tradeSites[static_cast<size_t>(index)];
        std::memcpy(site->Name, entered.Name, sizeof site->Name);
        std::memcpy(site->Address, entered.Address, sizeof site->Address);
    }
    // Room and trading center come from the combos, not the editor, so the site belongs to the
    // group on display.
    setGbk(site->ServerRoom, 23, ui->cmBox_Place->currentText());
    setGbk(site->TradingCenter, 23, ui->cmBox_SysType->currentText());
    site->AccountType = accountType;
    site->Port = port;
    site->DomainFlag = d;
    site->UsingType = SITE_USING_USER_ADDED + d;
    if (index < 0) {
        // push_back copies the record, so it has to follow the last assignment made through site.
        tradeSites.push_back(entered);
        index = static_cast<int>(tradeSites.size()) - 1;
    }
    FillTradeList(index);
}

void CDlgSiteManager::on_btn_MDelete_clicked()
{
    const int index = ui->cmBox_Market->currentIndex();
    if (!IsMarketIndex(index)) {
        SiteMessageBox::information(this, QString::fromUtf8("请选择需要删除的站点!"));
        return;
    }
    if (!SiteMessageBox::question(this, QString::fromUtf8("确定删除当前选中站点？")))
        return;
    const TZ_MarketInfo site = marketSites[static_cast<size_t>(index)];
    // Servers on the deleted site move to the first remaining one below, keeping their
    // caches; only when no site remains is there nothing to move them to.
    if (marketSites.size() == 1 && IsLinkedMarketSite(site))
        EndAllMarketServers();
    serverpick::MarketSiteCalls& calls = serverpick::MarketSiteCalls::current();
    for (TZDCMARKET_TYPE type : marketTypes) {
        CTZDCMarketServerInfo record = MarketServerRecord(site, type);
        calls.DelServerInfo(type, &record);
    }
    // Erasing comes before the refill because choosing the first entry links the servers to
    // whatever marketSites holds then. With no site left there is no entry to select, and no
    // linking follows.
    marketSites.erase(marketSites.begin() + index);
    FillMarketList(0);
}

void CDlgSiteManager::on_btn_TDelete_clicked()
{
    const int site = CurrentTradeSite();
    if (!IsTradeIndex(site)) {
        SiteMessageBox::information(this, QString::fromUtf8("请选择需要删除的站点!"));
        return;
    }
    if (!SiteMessageBox::question(this, QString::fromUtf8("确定删除当前选中站点？")))
        return;
    // Erasing shifts later indices: after deleting site 3, former site 5 is site 4 while its row
    // still carries 5. The list must therefore be refilled before a row is used again.
    tradeSites.erase(tradeSites.begin() + site);
    FillTradeList(-1);
}

void CDlgSiteManager::on_btn_SiteSpeed_clicked()
{
    CDlgSiteSpeed speed(accountType, this);
    speed.SetMarketSites(marketSites, ui->cmBox_Market->currentIndex());
    speed.SetTradeSites(tradeSites, CurrentTradeSite());
    const int result = speed.exec();
    // Forwarding stops whatever the result, before the early return, as the speed dialog's window
    // is no longer to receive answers.
    speedWindowSet = false;
    speedWindow = 0;
    if (result != QDialog::Accepted)
        return;
    int market = -1;
    int trade = -1;
    speed.GetSelectSite(market, trade);
    // An unchanged or negative choice is skipped, which spares the servers a needless reconnect.
    if (market >= 0 && market != ui->cmBox_Market->currentIndex())
        FillMarketList(market);
    if (IsTradeIndex(trade) && trade != CurrentTradeSite()) {
        // Changing the two combos would otherwise refill the trade list each time and choose a
        // first site in passing, with its own speed test. The final FillTradeList sees both
        // filters set.
        ready = false;
        const TZ_TradeInfo& site = tradeSites[static_cast<size_t>(trade)];
        ui->cmBox_Place->setCurrentText(gbkText(site.ServerRoom, sizeof site.ServerRoom));
        ui->cmBox_SysType->setCurrentText(gbkText(site.TradingCenter, sizeof site.TradingCenter));
        FillTradeList(trade);
        ready = true;
    }
}

// Both flags report a difference from the state loaded by the constructor, not a successful write:
// they stay true when writing fails. Each side is written only if it changed.
void CDlgSiteManager::Save(bool& tradeChanged, bool& marketChanged, bool& reserved)
{
    tradeChanged = !sameBytes(tradeSites, savedTradeSites) || tradeFastest != savedTradeFastest ||
                   tradeAutoRouting != savedTradeAutoRouting;
    QStringList failed;
    if (tradeChanged) {
        // An empty list is passed as a null pointer with count 0, so deleting the last site is
        // written too.
        const int sitesWritten = TZ_UpdateTradeSiteInfo(
            tradeSites.empty() ? nullptr : reinterpret_cast<char*>(tradeSites.data()), static_cast<int>(tradeSites.size()));
        // The switches are written even if the site list failed; the results are tested
        // afterwards, so one failure does not stop the other write.
        const int switchesWritten = TZ_UpdateTradeSiteConfig(tradeFastest, tradeAutoRouting);
        if (sitesWritten != 0 || switchesWritten != 0)
            failed << QStringLiteral("交易站点");
    }
    marketChanged = !sameBytes(marketSites, savedMarketSites) || marketFastest != savedMarketFastest;
    if (marketChanged) {
        const int sitesWritten = TZ_UpdateMarketSiteInfo(
            marketSites.empty() ? nullptr : reinterpret_cast<char*>(marketSites.data()), static_cast<int>(marketSites.size()));
        const int switchWritten = TZ_UpdateMarketSiteConfig(marketFastest);
        if (sitesWritten != 0 || switchWritten != 0)
            failed << QStringLiteral("行情站点");
    }
    reserved = false;
    // The store writes through a temporary file, so a failed write leaves the file as it was.
    if (!failed.isEmpty())
        SiteMessageBox::information(parentWidget(), QStringLiteral("站点文件无法写入，%1设置未能保存，站点文件保持原样！")
                                                        .arg(failed.join(QStringLiteral("和"))));
}
