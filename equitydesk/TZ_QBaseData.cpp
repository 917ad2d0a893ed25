/*
 * Sends market and trade requests under its own window handle and takes the answers as native
 * messages, which nativeEvent() turns into fetched data and calls to the owner. setOwner() has to
 * come first, then startLoading(), which polls with a timer until the code table is present and
 * only then asks for holdings and funds. selectCode() sets the code, market and kind that the
 * later snapshot and ETF calls rely on. The record arrays are inherited from the two data base
 * classes; the ETF blocks are held here and must be released before others are loaded.
 */
#include "equitydesk/TZ_QBaseData.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/market/TZ_QEtfListPopup.h"
#include "equitydesk/EquityDeskValues.h"
#include "include/AnswerHead.h"
#include "include/MarketTypes.h"
#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_LogManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTextDocument>
#include <QTimerEvent>
#include <algorithm>
#include <cstring>

namespace {

constexpr int kRetryMs = 500;
constexpr int kFundsDelayMs = 300;   // a burst of answers and fills asks once

QString gbkField(const char* field, size_t size)
{
    // A field may fill its array without a closing zero, so the array size bounds the length.
    return win32::fromGbk(field, int(strnlen(field, size)));
}

} // namespace

TZ_QBaseData::TZ_QBaseData() : QWidget(nullptr)
{
    std::memset(&basicInfo, 0, sizeof basicInfo);
}

TZ_QBaseData::~TZ_QBaseData()
{
    delete[] m_pEntrustReq;
    // The array is an inherited member and the base destructors run after this body, so the
    // pointer must not be left on freed memory.
    m_pEntrustReq = nullptr;
    releaseEtf();
}

HWND TZ_QBaseData::win32Handle()
{
    return win32::handleOf(this);
}

void TZ_QBaseData::setOwner(int kind, QWidget* ownerWidget, const TZ_QEntryForm* form)
{
    owner = ownerWidget;
    ownerKind = kind;
    if (!form)
        return;
    // Only the widgets of the given kind are remembered. The others stay null, as they all do
    // without a form, and every use tests for that.
    if (kind == KIND_QUICK_ORDER) {
        quickCodeEdit = form->editStockCode;
        quickPriceBox = form->dSpinEntrustPrice;
    } else if (kind == KIND_SWEEP) {
        sweepCodeEdit = form->editStockCode;
    }
}

TZ_QBaseDataOwner* TZ_QBaseData::callbacks() const
{
    // Null when there is no owner or it does not implement the callbacks, so callers test the
    // result before each call.
    return dynamic_cast<TZ_QBaseDataOwner*>(owner);
}

void TZ_QBaseData::startLoading()
{
    GetTradeAccountInfo();
    GetMarketAccountInfo();
    loadCodeTable();
    GetMarketPOFNewTable();
    GetStockBasicInfo();
    // With the table already at hand the requests go out now; otherwise the retry timer sends them
    // once it is.
    if (codeTablePresent())
        requestHoldingsAndFund();
    else
        retryTimer.start(kRetryMs, this);
}

void TZ_QBaseData::loadCodeTable()
{
    if (!codeTablePresent()) {
        // the server answers at once when it already holds the table, else when it arrives
        if (!codeTableAsked && ReqMarketCodeTable(win32Handle()) == 0)
            codeTableAsked = true;
        GetMarketCodeTable();
    }
    if (!codeTablePresent() || codeTableTold)
        return;
    // Set before the callback, so a call that comes back in here from the owner does not announce
    // the table again.
    codeTableTold = true;
    if (TZ_QBaseDataOwner* owned = callbacks())
        owned->onCodeTableArrived();
}

void TZ_QBaseData::requestHoldingsAndFund()
{
    ReqHoldData(win32Handle());
    ReqFundData(win32Handle());
}

void TZ_QBaseData::askFundsSoon()
{
    // A running timer is not restarted: with triggers at 0, 100 and 250 ms the single request goes
    // out at 300 ms. Restarting it would let a steady stream of answers put the request off
    // without end.
    if (!fundsTimer.isActive())
        fundsTimer.start(kFundsDelayMs, this);
}

void TZ_QBaseData::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == fundsTimer.timerId()) {
        // QBasicTimer repeats until stopped, and one request per burst is wanted.
        fundsTimer.stop();
        ReqFundData(win32Handle());
        return;
    }
    if (event->timerId() != retryTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // the tick that finally loads the code table leaves the requests to the next one
    if (codeTablePresent()) {
        // The table may have come through this timer or through a market answer; in both cases the
        // first tick that finds it sends the requests. The rest of the tick still runs, and
        // loadCodeTable() then returns early.
        retryTimer.stop();
        requestHoldingsAndFund();
    }
    // An id of -1 means there is no market server yet, so the market account is read again on each
    // tick until there is one.
    if (m_nMarketServerId == -1)
        GetMarketAccountInfo();
    loadCodeTable();
    GetStockBasicInfo();
}

QString TZ_QBaseData::fundAccount() const
{
    // The account pointer inside the entry can be null even for a valid index, hence the second
    // test below.
    if (!m_pAccountInfo || m_nCurAccountIndex < 0 || m_nCurAccountIndex >= m_nAccountInfoCount)
        return QString();
    const CTZTradeAccount* account = m_pAccountInfo[m_nCurAccountIndex].account;
    if (!account)
        return QString();
    return gbkField(account->fundAccount, sizeof(account->fundAccount));
}

bool TZ_QBaseData::selectCode(const QString& text)
{
    const QByteArray local = win32::toGbk(text);
    // The lookup takes GBK bytes, not the QString. The index it returns is checked against the
    // table before it is used.
    const int index = IsValidCode(local.constData());
    if (index == -1 || !codeTablePresent() || index < 0 || index >= m_nCodeTableCount)
        return false;
    const STTZ_SecurityCode& entry = m_pCodeTable[index];
    // Kinds 0 to 15 are refused. All refusals come before the first member is written, so a failed
    // call leaves the previous security selected.
    if (entry.kind >= 0 && entry.kind <= 15)
        return false;
    code = text;
    name = gbkField(entry.name, sizeof(entry.name));
    market = entry.market;
    securityType = entry.kind;
    // Cleared first, so that a lookup which fills nothing in does not leave the previous
    // security's figures behind.
    std::memset(&basicInfo, 0, sizeof basicInfo);
    GetStockBasicInfo(local.constData(), market, basicInfo);

    if (ownerKind == KIND_QUICK_ORDER) {
        // Only the quick order dialog looks for new issues, matching both market and purchase
        // code, since the same code may exist in two markets.
        for (int i = 0; m_pPOFNewTable && i < m_nPOFNewTableCount; ++i) {
            const CTZDCM_PurchaseOfNewData& issue = m_pPOFNewTable[i];
            if (issue.market == market
                && gbkField(issue.purchaseCode, sizeof(issue.purchaseCode)) == code) {
                // a subscription goes in at the issue's upper price
                if (quickPriceBox)
                    quickPriceBox->setValue(issue.priceHigh / 10000.0);
                // Leaves before the snapshot request below, so none is sent for a subscription
                // code.
                return true;
            }
        }
    }
    if (ownerKind == KIND_QUICK_ORDER || ownerKind == KIND_SWEEP)
        ReqMarketSnapShot(win32Handle(), local.constData(), market, 0);
    return true;
}

void TZ_QBaseData::releaseEtf()
{
    // The release call is given untyped copies, so the typed members have to be set to null
    // separately; otherwise a second release would pass the old addresses again.
    void* head = etfHead;
    void* list = etfComponents;
    TZ_MarketReleaseData(head, true);
    TZ_MarketReleaseData(list, true);
    etfHead = nullptr;
    etfComponents = nullptr;
}

void TZ_QBaseData::releaseEtfInfo()
{
    releaseEtf();
    etfCode.clear();
    etfType = 0;
}

void TZ_QBaseData::loadEtfInfo(const QString& etf, int etfMarket)
{
    // The pointers are overwritten below, so blocks still held must go back first.
    releaseEtf();
    QByteArray local = win32::toGbk(etf);
    char* head = nullptr;
    char* list = nullptr;
    TZ_DCMarketETFInfo(m_nMarketServerId, local.data(), etfMarket, head, list, 0);
    etfHead = reinterpret_cast<CTZMD_struETFRedemptionHead*>(head);
    etfComponents = reinterpret_cast<CTZMD_struETFRedemptionCodeList*>(list);
    // Both the head and the list are needed for the ETF to count as loaded. A lone block stays in
    // its member and is released by the next call.
    if (etfHead && etfComponents) {
        etfCode = gbkField(etfHead->redemptionCode, sizeof(etfHead->redemptionCode));
        etfType = etfHead->fundKind;
    } else {
        etfCode.clear();
        etfType = 0;
    }
}

bool TZ_QBaseData::hasEtfList(const QString& etf, int etfMarket) const
{
    QByteArray local = win32::toGbk(etf);
    char* head = nullptr;
    char* list = nullptr;
    TZ_DCMarketETFInfo(m_nMarketServerId, local.data(), etfMarket, head, list, 0);
    // Decided before the blocks are released. They are kept in locals, so a list the dialog has
    // loaded is not disturbed by this question.
    const bool found = head != nullptr;
    void* block = head;
    TZ_MarketReleaseData(block, true);
    block = list;
    TZ_MarketReleaseData(block, true);
    return found;
}

void TZ_QBaseData::showEtfList()
{
    if (code.isEmpty())
        return;
    loadEtfInfo(code, market);
    showLoadedEtfList();
}

void TZ_QBaseData::showLoadedEtfList()
{
    // A list whose first entry has an empty code counts as no list. The order of the tests keeps a
    // null list from being read.
    if (etfComponents && etfComponents[0].code[0] != '\0' && etfHead) {
        // the market-data library hands the list out whole, with the head of that list
        auto* popup = new TZ_QEtfListPopup(*etfHead, etfComponents, std::max(etfHead->componentCount, 0), owner);
        popup->exec();
        delete popup;
        return;
    }
    showMessage(QStringLiteral("找不到该品种ETF清单！"));
}

QString TZ_QBaseData::plainBoxText(const QString& text)
{
    // the box renders rich text: the back end's text is escaped and marked as rich text, so
    // that it shows exactly as sent and is never read as markup
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void TZ_QBaseData::showMessage(const QString& text)
{
    OnMessageBoxWnd(owner, QStringLiteral("提示"), text, QSize(250, 150), QRect(25, 0, 25, 0),
                    QColor(240, 240, 240, 255));
}

void TZ_QBaseData::setEntrustRequests(const CTZStockReqFun0200* records, int count, int capacity)
{
    // Null records or a negative count become 0, and the capacity is raised to at least the count:
    // 3 records with a capacity of 1 give room for 3.
    count = std::max(0, records ? count : 0);
    capacity = std::max(capacity, count);
    delete[] m_pEntrustReq;
    // The parentheses zero every record, so the slots between count and capacity start empty. The
    // old array is already gone here, so records must not point into it.
    m_pEntrustReq = capacity > 0 ? new CTZStockReqFun0200[size_t(capacity)]() : nullptr;
    if (count > 0)
        std::memcpy(m_pEntrustReq, records, size_t(count) * sizeof(CTZStockReqFun0200));
    m_nEntrustReqCount = count;
    m_nEntrustReqCapacity = capacity;
}

void TZ_QBaseData::holdData(char*& records, int& count)
{
    // Hands out the inherited array itself, not a copy: the caller must not free it. The three
    // getters below do the same.
    records = reinterpret_cast<char*>(m_pHoldData);
    count = m_nHoldDataCount;
}

void TZ_QBaseData::fundData(char*& records, int& count)
{
    records = reinterpret_cast<char*>(m_pFundData);
    count = m_nFundDataCount;
}

void TZ_QBaseData::snapshotData(char*& records, int& count)
{
    records = m_pSnapShot;
    count = m_nSnapShotCount;
}

void TZ_QBaseData::newIssueData(char*& records, int& count)
{
    records = reinterpret_cast<char*>(m_pPOFNewTable);
    count = m_nPOFNewTableCount;
}

bool TZ_QBaseData::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType != "windows_generic_MSG")
        return QWidget::nativeEvent(eventType, message, result);
    const MSG* msg = static_cast<const MSG*>(message);
    if (!msg)
        return false;
    // Both kinds of answer carry the address of their head in wParam; without one the message is
    // left to the base class.
    if ((msg->message != WM_MARKET_ANSWER && msg->message != WM_TRADE_ANSWER) || !msg->wParam)
        return QWidget::nativeEvent(eventType, message, result);
    // the sender owns the head: copy it before anything else runs
    AnswerHead head;
    std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
    TZ_QBaseDataOwner* owned = callbacks();
    if (msg->message == WM_MARKET_ANSWER) {
        // Reaches the table sooner than the next retry tick would; the owner is still told only
        // once.
        if (head.result == 0 && head.id == DATATYPE_STOCK_CODELIST)
            loadCodeTable();
        if (head.result == 0 && head.id == DATATYPE_STOCK_SNAPSHOT && !code.isEmpty()) {
            // the snapshot of the code asked for (the request list is not used here)
            GetMarketSnapShot(win32::toGbk(code).constData(), market);
            if (owned && (ownerKind == KIND_QUICK_ORDER || ownerKind == KIND_SWEEP))
                owned->onSnapshotArrived();
        }
        return true;
    }
    switch (head.id) {
    case TRADE_FUNC_STOCK_ENTRUST:
        // a failed fetch holds nothing of this request: an earlier refusal is not shown again
        if (equitydesk::answerFetched(GetEntrustAns(head.requestKey), head))
            reportOrderAnswers();
        askFundsSoon();   // an order freezes funds
        break;
    case TRADE_FUNC_STOCK_FUNDS:
        // The result is tested first, so a failed answer fetches nothing and the funds held so far
        // stay. The order case above fetches without that test, so the messages of refused orders
        // are read too.
        if (head.result == 0 && equitydesk::answerFetched(GetFundData(), head)) {
            if (owned)
                owned->onFundArrived();
        }
        break;
    case TRADE_FUNC_STOCK_HOLD:
        if (head.result == 0 && equitydesk::answerFetched(GetHoldData(), head)) {
            if (owned)
                owned->onHoldArrived();
            askFundsSoon();   // the holdings change with every fill, and so do the funds
        }
        break;
    default:
        break;
    }
    return true;
}

void TZ_QBaseData::reportOrderAnswers()
{
    if (!m_pEntrustAns || m_nEntrustAnsCount <= 0)
        return;
    // All answers are logged, although at most one is shown below.
    CTZ_LogManager::TZ_AddStockEntrustAnsLog(equitydesk::kModuleLogId, m_pEntrustAns, m_nEntrustAnsCount);
    for (int i = 0; i < m_nEntrustAnsCount; ++i) {
        const CTZStockAnsFun0200& answer = m_pEntrustAns[i];
        const QString text = gbkField(answer.message, sizeof(answer.message));
        // Only a result of -1 with a text counts as a refusal worth a box; other answers are
        // passed over and the search goes on.
        if (answer.result != -1 || text.isEmpty())
            continue;
        showMessage(plainBoxText(text));
        QLineEdit* edit = ownerKind == KIND_QUICK_ORDER ? quickCodeEdit : ownerKind == KIND_SWEEP ? sweepCodeEdit : nullptr;
        if (edit) {
            edit->setFocus(Qt::OtherFocusReason);
            // The sweep dialog gets the cursor behind the code, so typing continues at its end.
            if (ownerKind == KIND_SWEEP)
                edit->setCursorPosition(edit->text().size());
        }
        // Stops at the first refusal, so a batch of ten refused orders opens one box, not ten.
        return;
    }
}
