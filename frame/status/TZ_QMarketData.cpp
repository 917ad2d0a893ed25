/*
 * Asks the market-data library for index snapshots and turns the answers into texts for the status
 * bar. ReqIndexData looks up a stock server if none is known and sends the codes with this
 * widget's window handle. The answer comes back as a window message through nativeEvent to
 * OnMsgMarketCenter, which fetches the records and fills m_slots. ShowIndexData copies the slots
 * to the bar, at once for the first data and from a timer afterwards. Codes must be added before
 * ReqIndexData, which builds the request from m_codes at that moment.
 */
#include "frame/status/TZ_QMarketData.h"

#include "frame/status/IndexMarketCalls.h"
#include "frame/status/StatusBar.h"
#include "frame/window/deskhost.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QTimerEvent>
#include <cstring>

namespace {

constexpr int kIndexSnapshot = 1102;
constexpr int kStockMarket = 10211;

const char* kRise = "color:#e90000;";
const char* kFall = "color:#00e70b;";

// The slot is the place in m_slots that ShowIndexData reads: 0 goes to the Hu labels, 1 to Shen, 2
// to Board.
struct KnownIndex
{
    const char* code;
    const char* name;
    int slot;
};

const KnownIndex knownIndexes[] = {
    {"999999", "上证指数：", 0},
    {"399001", "深证成指：", 1},
    {"399006", "创业板指：", 2},
};

void copyGbk(char* out, std::size_t size, const QString& text)
{
    const QByteArray bytes = win32::toGbk(text);
    // The zero fill and the size - 1 limit leave a terminating zero even when the text is cut.
    std::memset(out, 0, size);
    std::strncpy(out, bytes.constData(), size - 1);
}

QString fromGbkField(const char* text, std::size_t size)
{
    // A field may fill its array without a terminating zero, so the length is bounded by size.
    return win32::fromGbk(QByteArray(text, int(strnlen(text, size))));
}

} // namespace

TZ_QMarketData::TZ_QMarketData() : QWidget(nullptr)
{
}

TZ_QMarketData::~TZ_QMarketData()
{
    delete[] m_codeBuffer;
    ReleaseServerAccounts();
}

void TZ_QMarketData::ReleaseServerAccounts()
{
    void* accounts = m_serverAccounts;
    IndexMarketCalls::current().ReleaseData(accounts, true);
    m_serverAccounts = nullptr;
    m_serverAccountCount = 0;
}

void TZ_QMarketData::AddIndexCode(const char* code, int market)
{
    // Zeroing the entry keeps the code terminated; a null code is still appended, as an empty one.
    IndexCode entry{};
    if (code)
        std::strncpy(entry.code, code, sizeof(entry.code) - 1);
    entry.market = market;
    m_codes.append(entry);
}

bool TZ_QMarketData::ParseIndexValue(const QString& value, QByteArray& code, int& market)
{
    if (value.length() != 8)
        return false;
    code = value.left(6).toLatin1();
    market = value.right(2) == "SH" ? 1 : 0;
    return true;
}

bool TZ_QMarketData::UpdateServerId()
{
    // The old list goes back before the query overwrites its pointer. With the id at -1, a failed
    // lookup makes the next ReqIndexData search again.
    ReleaseServerAccounts();
    m_serverId = -1;
    const int result = IndexMarketCalls::current().GetServerAccoutInfo(m_serverAccounts, m_serverAccountCount);
    if (result != 0 || !m_serverAccounts || m_serverAccountCount <= 0)
        return false;
    // the last stock server of the list wins
    for (int i = 0; i < m_serverAccountCount; ++i) {
        if (m_serverAccounts[i].marketType == kStockMarket)
            m_serverId = m_serverAccounts[i].serverId;
    }
    return m_serverId != -1;
}

void TZ_QMarketData::ReqIndexData()
{
    if (m_serverId == -1 && !UpdateServerId())
        return;
    const int n = m_codes.size();
    delete[] m_codeBuffer;
    // The parentheses zero the array, so each copied code stays terminated. OnMsgMarketCenter
    // passes this same buffer when it fetches the answer.
    m_codeBuffer = new STTZ_SecurityCode[n]();
    m_codeBufferCount = n;
    for (int i = 0; i < n; ++i) {
        std::strncpy(m_codeBuffer[i].code, m_codes[i].code, sizeof(m_codeBuffer[i].code) - 1);
        m_codeBuffer[i].market = m_codes[i].market;
    }
    IndexMarketCalls::current().SendIndexRequest(m_serverId, win32::handleOf(this), m_codeBuffer, n);
}

bool TZ_QMarketData::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType != "windows_generic_MSG")
        return QWidget::nativeEvent(eventType, message, result);
    if (!message)
        return false;
    auto* msg = static_cast<MSG*>(message);
    // The handler's result decides what Qt does next: true ends the message here, false leaves it
    // to further processing.
    if (msg->message == WM_MARKET_ANSWER)
        return OnMsgMarketCenter(msg);
    return QWidget::nativeEvent(eventType, message, result);
}

TZ_QMarketData::IndexText TZ_QMarketData::FormatIndex(std::uint32_t preClose, std::uint32_t lastLevel, int decimals)
{
    // Levels are in 1/10000 and are rounded to two decimals first: a last of 30300050 becomes
    // 30300100 and a preClose of 30000049 becomes 30000000, which shows as "3030.01  30.01
    // 1.00%".
    std::uint32_t last = ((lastLevel + 50) / 100) * 100;
    const std::uint32_t prev = ((preClose + 50) / 100) * 100;
    if (lastLevel == 0)
        last = prev;
    // without a previous close there is no change to show, only the level
    const std::int32_t change = (last == 0 || prev == 0) ? 0 : std::int32_t(last - prev);
    // A fall wraps in the unsigned subtraction and the cast brings the sign back: 29900000 -
    // 30000000 gives -100000, shown as -10.00 and -0.33%.
    const double percent = prev == 0 ? 0.0 : change * 100.0 / prev;
    if (decimals < 1)
        decimals = 2;
    const QString head = QString::number(last / 10000.0 + 0.0000005, 'f', decimals) + "  "
        + QString::number(change / 10000.0 + 0.0000005, 'f', decimals);
    // An unchanged level takes the rise colour.
    if (percent > -0.000001 && percent < 0.000001)
        return {QString("%1  0.00%").arg(head), kRise};
    return {QString("%1  %2%").arg(head, QString::number(percent, 'f', 2)), percent > 0.000001 ? kRise : kFall};
}

// The slot is found by the record's code, so the order of the answer does not matter and a code
// outside knownIndexes is dropped.
void TZ_QMarketData::StoreRecord(const CTZDCM_struStockMarketData& record)
{
    const QString code = fromGbkField(record.code, sizeof record.code);
    for (const KnownIndex& known : knownIndexes) {
        if (code != known.code)
            continue;
        const IndexText text = FormatIndex(record.preClose, record.last, record.decimals);
        IndexDisplaySlot& slot = m_slots[known.slot];
        copyGbk(slot.name, sizeof slot.name, QString::fromUtf8(known.name));
        copyGbk(slot.value, sizeof slot.value, text.value);
        copyGbk(slot.style, sizeof slot.style, text.style);
        return;
    }
}

bool TZ_QMarketData::OnMsgMarketCenter(MSG* msg)
{
    AnswerHead head;
    std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
    if (head.result != 0) {
        // Only the flag changes on a failed snapshot; the slots keep their last texts and the
        // timer goes on showing them.
        if (head.id == kIndexSnapshot)
            m_hasData = false;
        return false;
    }
    if (head.id != kIndexSnapshot)
        return true;

    IndexMarketCalls& calls = IndexMarketCalls::current();
    char* data = nullptr;
    int count = 0;
    const int result = calls.GetIndexData(m_serverId, data, count, m_codeBuffer, m_codeBufferCount);
    if (result == 0 && data && count > 0) {
        m_hasData = true;
        // An index missing from this answer is left blank instead of keeping its old text.
        std::memset(m_slots, 0, sizeof m_slots);
        for (int i = 0; i < count; ++i) {
            CTZDCM_struStockMarketData record;
            std::memcpy(&record, data + std::size_t(i) * sizeof record, sizeof record);
            StoreRecord(record);
        }
        // Later answers only refill the slots and wait for the next tick.
        if (!m_displayTimerStarted) {
            ShowIndexData();
            m_displayTimerId = startTimer(kDisplayMs);
            m_displayTimerStarted = true;
        }
    }
    // The block goes back even when the fetch failed or held no records; by now StoreRecord has
    // copied the texts out.
    void* buffer = data;
    calls.ReleaseData(buffer, true);
    return true;
}

void TZ_QMarketData::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_displayTimerId)
        ShowIndexData();
}

void TZ_QMarketData::ShowIndexData()
{
    StatusBar* bar = m_statusBar;
    if (!bar && deskhost::instance())
        bar = deskhost::instance()->frameStatusBar();
    if (!bar)
        return;
    auto name = [this](int i) { return fromGbkField(m_slots[i].name, sizeof m_slots[i].name); };
    auto value = [this](int i) { return fromGbkField(m_slots[i].value, sizeof m_slots[i].value); };
    auto style = [this](int i) { return fromGbkField(m_slots[i].style, sizeof m_slots[i].style); };
    bar->setHuIndex(name(0), value(0), style(0));
    bar->setShenIndex(name(1), value(1), style(1));
    bar->setBoardIndex(name(2), value(2), style(2));
}
