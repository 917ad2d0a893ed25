/*
 * Paints the quote of one security by hand: title, board tags, a grid of labelled figures and the
 * newest ticks. setStockCode looks the code up in the stock table first and the Hong Kong table
 * second, which fixes the mode, then asks for snapshot and ticks. An answer is a window message
 * saying that data are ready; onMarketAnswer then fetches them into the base classes or m_ticks
 * and schedules a repaint. paintEvent reads what is held at that moment and moves the painter's
 * origin down as it goes, so its parts must run in their order.
 */
#include "fundbasket/panes/stockmarketdisplay.h"

#include "fundbasket/panes/marketfetch.h"
#include "include/AnswerHead.h"
#include "include/HKStockSnapshotRecords.h"
#include "include/MarketRecords.h"
#include "include/SnapshotRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QDateTime>
#include <QFont>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace {

// Size of the m_code buffer. setStockCode copies at most 23 characters into the zeroed buffer, so
// the text stays terminated.
constexpr int kCodeBytes = 24;
constexpr int kKindStar = 21;
constexpr int kKindChiNext = 18;
// Bytes of the stock basic information read by position: 'Y' / 'N' flags.
constexpr int kNotYetProfitableByte = 275;
constexpr int kVotingDifferenceByte = 276;
constexpr int kRegistrationByte = 277;
constexpr int kAgreementControlByte = 278;

const QColor kBackground(0, 0, 0);
const QColor kName(255, 255, 0);
const QColor kLabel(255, 255, 255);
const QColor kTag(192, 0, 192);
const QColor kUp(255, 50, 50);
const QColor kDown(0, 199, 64);
const QColor kEqual(193, 193, 193);
const QColor kVolume(193, 193, 0);
const QColor kSeparator(44, 44, 44);

// Prices are held in ten-thousandths: 123400 with two decimals gives "12.34". The argument is a
// double because callers also pass price differences, which are negative when the price has
// fallen.
QString priceText(double value, int decimals)
{
    return QString::number(value / 10000.0, 'f', decimals);
}

QColor colourAgainst(double value, double reference)
{
    return value > reference ? kUp : value < reference ? kDown : kEqual;
}

QFont pixelFont(const char* family, int pixels, int weight = QFont::Normal)
{
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Returns 0 only when the trade price, the quotes it may use and the previous close are all 0; the
// grid then shows a dash. With last 0, phase 'O', no ask and a bid of 101000 the result is 101000;
// in another phase it is the previous close.
std::uint32_t latestPrice(std::uint32_t last, char phase, std::uint32_t ask1, std::uint32_t bid1, std::uint32_t preClose)
{
    if (last != 0)
        return last;
    // Before the first trade the latest is the best quote of the call auction.
    if (phase == 'O' || phase == 'I')
        return ask1 ? ask1 : bid1 ? bid1 : preClose;
    return preClose;
}

// Paints the value column of the quote grid row by row: a dash is always grey, a price is
// coloured against the previous close, and a separator line moves the rows below down a pixel.
class ValueRows
{
public:
    // Keeps a reference to the text painter, so an object of this class must not outlive the paint
    // call that made it.
    ValueRows(QuoteTextPainter& out, int width, int decimals, double preClose)
        : m_out(out), m_width(width), m_decimals(decimals), m_preClose(preClose)
    {
    }

    const QString dash = QStringLiteral("-");

    // Draws at height 0 of the painter's current origin, so the caller has to move the origin to
    // the row first. The dash is recognised by its text, which lets callers pass a colour without
    // checking whether there is a figure.
    void value(int end, const QString& text, const QColor& colour)
    {
        m_out.setColour(text == dash ? kEqual : colour);
        m_out.drawRightAligned(end, 0, text);
    }
    // A price of 0 stands for no price. Compared with the previous close it would come out as a
    // fall, but value() turns the dash grey whatever colour it is given.
    void coloured(int end, std::uint32_t price)
    {
        value(end, price ? priceText(price, m_decimals) : dash, colourAgainst(price, m_preClose));
    }
    void separator() { drawSeparator(m_out.painter(), m_width); }

    // Static, because paintEvent draws separators before a ValueRows exists. The shift by one
    // pixel stays in the painter and adds up with each separator; the label positions in
    // paintEvent count on exactly that.
    static void drawSeparator(QPainter& painter, int width)
    {
        painter.setPen(kSeparator);
        painter.drawLine(-5, 5, width + 10, 5);
        painter.translate(0, 1);
    }

private:
    QuoteTextPainter& m_out;
    int m_width;
    int m_decimals;
    double m_preClose;
};

} // namespace

// Both limits are exclusive. 25,000,000 with two decimals gives 0.25亿, 12,345 gives 1.23万, and
// exactly 10,000 is still written plainly. Negative values pass neither limit and are written
// plainly too.
QString StockMarketDisplay::bigNumberText(double value, int decimals, bool plainWithoutDecimals)
{
    if (value > 10000000.0)
        return QString::number(value / 100000000.0, 'f', decimals) + QStringLiteral("亿");
    if (value > 10000.0)
        return QString::number(value / 10000.0, 'f', decimals) + QStringLiteral("万");
    return QString::number(value, 'f', plainWithoutDecimals ? 0 : decimals);
}

StockMarketDisplay::StockMarketDisplay(QWidget* parent)
    : QWidget(parent)
{
    // Zeroed flags are neither 'Y' nor 'N', so no tag or extra line is drawn from them before a
    // code is set.
    std::memset(&m_basicInfo, 0, sizeof m_basicInfo);
    retryCodeTable(static_cast<CTZMarketStock&>(*this), false);
    retryCodeTable(static_cast<CTZMarketHKStock&>(*this), true);
    CTZMarketHKStock::GetHKStockBasioInfo(CTZMarketHKStock::m_nMarketServerId);
    auto* repaint = new QTimer(this);
    connect(repaint, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    repaint->start(1000);
}

StockMarketDisplay::~StockMarketDisplay()
{
    releaseTicks(false);
    releaseTicks(true);
    delete[] m_code;
}

// Asks for the code table at once when the account information is there, otherwise tries again
// every second without a limit. The base is captured by reference: it is a part of this panel, and
// the timer is a child of the panel, so neither the reference nor the pointer outlives it.
void StockMarketDisplay::retryCodeTable(CTZMarketBase& base, bool hk)
{
    // The stock server's code table is held by the library after its login; the Hong Kong
    // one is asked for on the panel's behalf.
    auto request = [this, &base, hk] {
        if (hk)
            CTZMarketHKStock::ReqMarketCodeTable(win32::handleOf(this));
        else
            base.GetMarketCodeTable();
    };
    if (base.GetMarketAccountInfo() != 0) {
        request();
        return;
    }
    auto* retry = new QTimer(this);
    retry->setInterval(1000);
    // The request is captured by value because this function has returned by the time the timer
    // fires. Stopping the timer ahead of deleteLater keeps the request from being sent twice, as
    // the deletion waits for the event loop.
    connect(retry, &QTimer::timeout, this, [retry, &base, request] {
        if (base.GetMarketAccountInfo() != 0) {
            request();
            retry->stop();
            retry->deleteLater();
        }
    });
    retry->start();
}

QByteArray StockMarketDisplay::stockCode() const
{
    return m_code ? QByteArray(m_code, int(strnlen(m_code, kCodeBytes))) : QByteArray();
}

// An empty code clears only the code and the kind. Held data may stay, but paintEvent tests the
// code before it draws values, so none of them show.
void StockMarketDisplay::setStockCode(const QByteArray& code, int exchangeType)
{
    if (code.isEmpty()) {
        if (m_code)
            std::memset(m_code, 0, kCodeBytes);
        m_kind = -1;
        update();
        return;
    }
    // Cuts the text at the first zero byte, so a zero-padded field of fixed size becomes its plain
    // code. A field of zeros alone arrives in the other overload as an empty string and clears the
    // panel there.
    const QByteArray text(code.constData(), int(strnlen(code.constData(), size_t(code.size()))));
    setStockCode(text.constData(), exchangeType);
}

// The argument must not point into m_code, since that buffer is zeroed before the code is copied.
// The old stock snapshot and ticks go first, so that a repaint before the new answer cannot show
// them under the new code.
void StockMarketDisplay::setStockCode(const char* code, int exchangeType)
{
    void* snapshot = CTZMarketStock::m_pSnapShot;
    TZ_MarketReleaseData(snapshot, true);
    CTZMarketStock::m_pSnapShot = nullptr;
    CTZMarketStock::m_nSnapShotCount = 0;
    releaseTicks(false);
    if (!code || !*code) {
        if (m_code)
            std::memset(m_code, 0, kCodeBytes);
        m_kind = -1;
        update();
        return;
    }
    // A table that was not there at construction may have come since.
    if (CTZMarketStock::m_nCodeTableCount == 0)
        CTZMarketStock::GetMarketCodeTable();
    if (CTZMarketHKStock::m_nCodeTableCount == 0)
        CTZMarketHKStock::GetMarketCodeTable();
    const HWND window = win32::handleOf(this);
    // The index is a position in the code table, negative when the code is not found. The Hong
    // Kong table is searched only after the stock table has failed, so a code found in both counts
    // as a stock. A code in neither leaves m_code, m_kind and m_isHk as they were.
    const int stockIndex = CTZMarketStock::IsValidCode(code);
    const int hkIndex = stockIndex < 0 ? CTZMarketHKStock::IsValidCode(code) : -1;
    if (stockIndex < 0 && hkIndex < 0) {
        update();
        return;
    }
    // Allocated with the first code found and reused for later ones; the destructor frees it.
    if (!m_code)
        m_code = new char[kCodeBytes];
    std::memset(m_code, 0, kCodeBytes);
    std::strncpy(m_code, code, kCodeBytes - 1);
    m_market = exchangeType;
    // The mode is set before the requests because onMarketAnswer and loadTicks ignore answers that
    // belong to the other mode.
    m_isHk = stockIndex < 0;
    if (!m_isHk) {
        CTZMarketStock::ReqMarketSnapShot(window, m_code, exchangeType, 0);
        m_kind = CTZMarketStock::m_pCodeTable[stockIndex].kind;
    } else {
        CTZMarketHKStock::ReqMarketSnapShot(window, m_code, exchangeType, 0);
        m_kind = CTZMarketHKStock::m_pCodeTable[hkIndex].kind;
    }
    requestTicks(m_isHk, exchangeType);
    // Cleared first so that the flags of the previous security do not remain if the lookup fills
    // nothing in.
    std::memset(&m_basicInfo, 0, sizeof m_basicInfo);
    CTZMarketStock::GetStockBasicInfo(m_code, exchangeType, m_basicInfo);
    update();
}

void StockMarketDisplay::requestTicks(bool hk, int market)
{
    // Each of the two base classes brings its own CTZMarketBase with its own server id, so the
    // cast goes through one of them to say which is meant.
    CTZMarketBase& base = hk ? static_cast<CTZMarketBase&>(static_cast<CTZMarketHKStock&>(*this))
                             : static_cast<CTZMarketBase&>(static_cast<CTZMarketStock&>(*this));
    // A negative id means that no server is known yet. One attempt is made to get it; if that
    // fails, no ticks are asked for until setStockCode runs again.
    if (base.m_nMarketServerId < 0)
        base.GetMarketAccountInfo();
    if (base.m_nMarketServerId < 0 || !m_code)
        return;
    TickCodeRecord entry;
    std::memset(&entry, 0, sizeof entry);
    std::strncpy(entry.code, m_code, sizeof entry.code - 1);
    entry.market = market;
    MarketRequestHead head;
    std::memset(&head, 0, sizeof head);
    head.size = sizeof head;
    head.dataType = DATATYPE_TICK;
    head.codeCount = 1;
    head.recordSize = sizeof entry;
    head.replyMessage = WM_MARKET_ANSWER;
    head.replyWindow = win32::handleOf(this);
    // The clock is read once, so date and time belong to the same moment even around midnight. 5
    // March 2024, 09:30:15 is packed as 20240305 and 93015.
    const QDateTime now = QDateTime::currentDateTime();
    head.date = now.date().year() * 10000 + now.date().month() * 100 + now.date().day();
    head.time = now.time().hour() * 10000 + now.time().minute() * 100 + now.time().second();
    TZ_DCMarketSendReqData(base.m_nMarketServerId, reinterpret_cast<char*>(&head), reinterpret_cast<char*>(&entry),
                           nullptr, nullptr, nullptr, nullptr);
}

// onMarketAnswer calls this for both modes because a tick answer is not told apart by mode; the
// test of m_isHk lets only the current one fetch.
void StockMarketDisplay::loadTicks(bool hk)
{
    const int serverId = hk ? CTZMarketHKStock::m_nMarketServerId : CTZMarketStock::m_nMarketServerId;
    if (serverId < 0 || !m_code || !m_code[0] || m_isHk != hk)
        return;
    TickCodeRecord entry;
    std::memset(&entry, 0, sizeof entry);
    std::strncpy(entry.code, m_code, sizeof entry.code - 1);
    entry.market = m_market;
    const int got = quotepane::fetchFunction()(serverId, DATATYPE_TICK, m_ticks[hk], m_tickCount[hk], 0,
                                               reinterpret_cast<char*>(&entry), 1, TICKDATA_DEFAULT);
    // After a failed fetch only the count is cleared. The pointer is kept for releaseTicks, and
    // heldTicks reports no ticks while the count is 0.
    if (got != 0 || !m_ticks[hk])
        m_tickCount[hk] = 0;
}

void StockMarketDisplay::releaseTicks(bool hk)
{
    void* ticks = m_ticks[hk];
    TZ_MarketReleaseData(ticks, true);
    m_ticks[hk] = nullptr;
    m_tickCount[hk] = 0;
}

// The result is null exactly when count comes back as 0, so a caller with a pointer may read the
// element at count - 1. The pointer is good until the ticks are next loaded or released.
const TickRecord* StockMarketDisplay::heldTicks(bool hk, int& count) const
{
    count = m_ticks[hk] && m_tickCount[hk] > 0 ? m_tickCount[hk] : 0;
    return count ? reinterpret_cast<const TickRecord*>(m_ticks[hk]) : nullptr;
}

const CTZDCM_struStockMarketData* StockMarketDisplay::heldStockSnapshot() const
{
    return CTZMarketStock::m_pSnapShot && CTZMarketStock::m_nSnapShotCount >= 1 ? CTZMarketStock::snapshots() : nullptr;
}

const CTZDCM_struHKStockMarketData* StockMarketDisplay::heldHkSnapshot() const
{
    return CTZMarketHKStock::m_pSnapShot && CTZMarketHKStock::m_nSnapShotCount >= 1 ? CTZMarketHKStock::snapshots()
                                                                                   : nullptr;
}

// The offset is not checked; it has to lie within CTZDCM_StockBasicInfoData.
char StockMarketDisplay::basicByte(int offset) const
{
    return reinterpret_cast<const char*>(&m_basicInfo)[offset];
}

// The message carries the address of the answer head in wParam. Returning true ends the handling
// of the message here, with 0 as its result.
bool StockMarketDisplay::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType == "windows_generic_MSG" && message) {
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_MARKET_ANSWER) {
            onMarketAnswer(reinterpret_cast<const AnswerHead*>(msg->wParam));
            if (result)
                *result = 0;
            return true;
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void StockMarketDisplay::onMarketAnswer(const AnswerHead* answer)
{
    if (!answer)
        return;
    AnswerHead head;
    // Works on a copy of the head. A non-zero result means that the request failed, and the data
    // held so far stay on show.
    std::memcpy(&head, answer, sizeof head);
    if (head.result != 0)
        return;
    switch (head.id) {
    case DATATYPE_STOCK_CODELIST:
        CTZMarketStock::GetMarketCodeTable();
        break;
    case DATATYPE_HKSTOCK_CODELIST:
        CTZMarketHKStock::GetMarketCodeTable();
        break;
    // The fetch uses the code shown now, not one from the answer. An answer to the previous code
    // that arrives after a switch therefore cannot bring that code's figures back.
    case DATATYPE_STOCK_SNAPSHOT:
        if (m_code && m_code[0] && !m_isHk)
            CTZMarketStock::GetMarketSnapShot(m_code, m_market);
        break;
    case DATATYPE_HKSTOCK_SNAPSHOT:
        if (m_code && m_code[0] && m_isHk)
            CTZMarketHKStock::GetMarketSnapShot(m_code, m_market);
        break;
    case DATATYPE_TICK:
        loadTicks(false);
        loadTicks(true);
        break;
    default:
        return;
    }
    update();
}

void StockMarketDisplay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

// Sets aside three margins and twelve rows for the part above the ticks. With a height of 500 and
// a font height of 12, 500 - 6 - 72 - 144 leaves 278, and at 15 pixels a tick 18 rows fit. A panel
// that is too low gives 0, not a negative number.
int StockMarketDisplay::tickRowsThatFit() const
{
    const int fontHeight = fontMetrics().height();
    const int n = (height() - 3 * m_margin - 12 * m_rowSpacing - 12 * fontHeight) / (fontHeight + m_rowSpacing / 2);
    return std::max(0, n);
}

void StockMarketDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QuoteTextPainter out(painter, m_drawn);
    painter.fillRect(rect(), kBackground);
    painter.translate(m_margin, m_margin);
    const int w = width() - 2 * m_margin;
    const int rowH = fontMetrics().height() + m_rowSpacing;
    const bool shown = m_code && m_code[0];
    const int kind = shown ? m_kind : -1;
    auto separator = [&] { ValueRows::drawSeparator(painter, w); };

    // Title.
    const QFont nameFont = pixelFont("微软雅黑", 16, QFont::Bold);
    painter.setFont(nameFont);
    // Moved even when no code is shown, so the labels below keep their place.
    painter.translate(0, QFontMetrics(nameFont).height() - 5);
    if (shown) {
        // Looked up again at each paint because an answer may have reloaded the table since
        // setStockCode, and an index kept from then could name another record.
        const int index = m_isHk ? CTZMarketHKStock::IsValidCode(m_code) : CTZMarketStock::IsValidCode(m_code);
        const STTZ_SecurityCode* table = m_isHk ? CTZMarketHKStock::m_pCodeTable : CTZMarketStock::m_pCodeTable;
        if (index >= 0 && table[index].code[0]) {
            // The name is GBK text in a field of fixed size, so its length is bounded by the field
            // in case it fills it without a closing zero.
            const QString name = win32::fromGbk(table[index].name, int(strnlen(table[index].name, sizeof table[index].name)));
            out.setColour(kName);
            out.drawAt(0, 0, name);
            const int nameWidth = QFontMetrics(nameFont).horizontalAdvance(name);
            painter.setFont(pixelFont("Arial", 15));
            out.setColour(kLabel);
            out.drawAt(nameWidth + 10, 0, QString::fromLatin1(table[index].code));
        }
    }

    // Board tags.
    painter.setFont(pixelFont("宋体", 14));
    out.setColour(kTag);
    if (kind == kKindStar) {
        painter.translate(0, rowH);
        out.drawAt(10, 0, QStringLiteral("科创版"));
    }
    // Only the low byte decides here: a kind of 274 (0x112) counts as 18.
    if (kind >= 0 && (kind & 0xFF) == kKindChiNext) {
        painter.translate(0, rowH);
        out.drawAt(10, 0, QStringLiteral("创业板"));
        if (basicByte(kRegistrationByte) == 'Y')
            out.drawAt(120, 0, QStringLiteral("注册制"));
        else if (basicByte(kRegistrationByte) == 'N')
            out.drawAt(120, 0, QStringLiteral("非注册制"));
    }
    // True when the low byte of the kind lies between 32 and 47.
    if (kind >= 0 && (kind & 0xF0) == 0x20) {
        const CTZDCM_struStockMarketData* s = heldStockSnapshot();
        if (!s)
            return;
        // The bound is below 20% because limit prices are rounded. A previous close of 33100 with
        // a limit of 39700 gives 6600 / 33100 = 0.1994 and still gets the tag; a 10% limit does
        // not.
        if (s->limitUp && s->preClose && (double(s->limitUp) - s->preClose) / s->preClose >= 0.19) {
            painter.translate(0, rowH);
            out.drawAt(120, 0, QStringLiteral("涨跌20%"));
        }
    }

    painter.setFont(font());
    separator();

    // Labels.
    static const char* const kStockLabels[10][2] = {
        {"最新", "总量"}, {"升跌", "现量"}, {"涨幅", "金额"}, {"均价", "量比"}, {"昨收", "换手"},
        {"开盘", "市盈"}, {"最高", "总笔"}, {"最低", "每笔"}, {"涨停", "内盘"}, {"跌停", "外盘"}};
    static const char* const kHkLabels[6][2] = {{"最新", "总量"}, {"升跌", "现量"}, {"涨幅", "金额"},
                                                {"开盘", "按盘"}, {"最高", "每手"}, {"最低", "市盈"}};
    out.setColour(kLabel);
    const int rows = m_isHk ? 6 : 10;
    for (int r = 1; r <= rows; ++r) {
        // Labels are placed by offset without moving the origin, since the value rows start again
        // from the same point. The added pixels match the separators the value painters draw after
        // rows 3, 6 and 8: row 9 lies at 9 * rowH + 3.
        const int y = r * rowH + (r >= 4) + (r >= 7) + (r >= 9);
        const char* const* labels = m_isHk ? kHkLabels[r - 1] : kStockLabels[r - 1];
        out.drawAt(5, y, QString::fromUtf8(labels[0]));
        out.drawAt(w / 2 + 5, y, QString::fromUtf8(labels[1]));
    }

    if (!shown)
        return;
    if (m_isHk) {
        const CTZDCM_struHKStockMarketData* s = heldHkSnapshot();
        if (!s)
            return;
        paintHkValues(out, *s, w, rowH);
        paintTicks(out, w, s->preClose, s->decimals > 0 ? s->decimals : 3);
        return;
    }
    const CTZDCM_struStockMarketData* s = heldStockSnapshot();
    if (!s)
        return;
    paintStockValues(out, *s, w, rowH);
    if ((kind & 0xFF) == kKindChiNext && basicByte(kRegistrationByte) == 'Y') {
        // A flag that is neither 'Y' nor 'N' leaves the right side of its line empty.
        auto flagText = [this](int offset, const char* yes, const char* no) {
            const char flag = basicByte(offset);
            return flag == 'Y' ? QString::fromUtf8(yes) : flag == 'N' ? QString::fromUtf8(no) : QString();
        };
        const QString lines[3][2] = {
            {QStringLiteral("盈利状况："), flagText(kNotYetProfitableByte, "尚未盈利", "已盈利")},
            {QStringLiteral("表决权差异："), flagText(kVotingDifferenceByte, "投票权有差异", "投票权无差异")},
            {QStringLiteral("协议控制架构："), flagText(kAgreementControlByte, "是", "否")}};
        out.setColour(kTag);
        for (const auto& line : lines) {
            painter.translate(0, rowH);
            out.drawAt(5, 0, line[0]);
            out.drawAt(w / 2 + 5, 0, line[1]);
        }
        separator();
    }
    paintTicks(out, w, s->preClose, s->decimals > 0 ? s->decimals : 3);
}

// Leaves the origin below the tenth row, where the extra lines or the ticks go on. Each step down
// must match a label row of paintEvent, so a row added here needs its label there.
void StockMarketDisplay::paintStockValues(QuoteTextPainter& out, const CTZDCM_struStockMarketData& s, int w, int rowH)
{
    QPainter& painter = out.painter();
    const int decimals = s.decimals > 0 ? s.decimals : 3;
    const double p = s.preClose;
    const std::uint32_t l = latestPrice(s.last, static_cast<char>(s.status & 0xFF), s.askPrice[0], s.bidPrice[0], s.preClose);
    const int leftEnd = w / 2 - 5;
    const int rightEnd = w - 5;
    int tickCount = 0;
    const TickRecord* ticks = heldTicks(false, tickCount);
    const TickRecord* lastTick = ticks ? &ticks[tickCount - 1] : nullptr;
    ValueRows rows(out, w, decimals, p);
    const QString& dash = rows.dash;
    auto value = [&rows](int end, const QString& text, const QColor& colour) { rows.value(end, text, colour); };
    auto coloured = [&rows](int end, std::uint32_t price) { rows.coloured(end, price); };
    auto separator = [&rows] { rows.separator(); };
    // Volumes come in shares and are shown in hands of 100: 123,456 shares give 1234.56, written
    // "1235" as plain numbers have no decimals here.
    const double volumeHands = double(s.totalVolume) / 100.0;

    painter.translate(0, rowH);   // 1
    coloured(leftEnd, l);
    value(rightEnd, s.totalVolume ? bigNumberText(volumeHands, 2, true) : dash, kVolume);
    painter.translate(0, rowH);   // 2
    // p is a double, so a fall gives a negative number; two unsigned prices would wrap around.
    value(leftEnd, l ? priceText(double(l) - p, decimals) : dash, colourAgainst(l, p));
    value(rightEnd, lastTick ? bigNumberText(double(lastTick->volume) / 100.0, 0, true) : dash, kVolume);
    painter.translate(0, rowH);   // 3
    value(leftEnd, l && p ? QString::number((double(l) - p) * 100.0 / p, 'f', 2) + QStringLiteral("%") : dash,
          colourAgainst(l, p));
    value(rightEnd, s.turnover > 0 ? bigNumberText(s.turnover, 2, false) : dash, kVolume);
    separator();
    painter.translate(0, rowH);   // 4
    if (s.totalVolume > 0) {
        // The average is in yuan; its colour compares it in price units with the previous close.
        const double average = s.turnover / double(s.totalVolume);
        // Half a unit is added before the cut to a whole number. An average of 10.1234 might
        // multiply out to just under 101234, be cut to 101233 and look like a fall against a close
        // of 101234.
        const auto averageUnits = static_cast<std::int64_t>((average + 0.00005) * 10000.0);
        const QColor colour = p < averageUnits ? kUp : p > averageUnits ? kDown : kEqual;
        value(leftEnd, QString::number(average, 'f', decimals), colour);
    } else {
        value(leftEnd, dash, kEqual);
    }
    value(rightEnd, dash, kEqual);
    painter.translate(0, rowH);   // 5
    value(leftEnd, s.preClose ? priceText(s.preClose, decimals) : dash, kEqual);
    value(rightEnd, dash, kEqual);
    painter.translate(0, rowH);   // 6
    coloured(leftEnd, s.open);
    value(rightEnd, dash, kEqual);
    separator();
    painter.translate(0, rowH);   // 7
    coloured(leftEnd, s.high);
    value(rightEnd, QString::number(s.tradeCount), kVolume);
    painter.translate(0, rowH);   // 8
    coloured(leftEnd, s.low);
    // Hands per trade: 250,000 shares in 1,000 trades give 2.50. Without a trade the division is
    // skipped.
    value(rightEnd, s.tradeCount ? QString::number(double(s.totalVolume) / s.tradeCount / 100.0, 'f', 2) : dash, kVolume);
    separator();
    painter.translate(0, rowH);   // 9
    coloured(leftEnd, s.limitUp);
    value(rightEnd, lastTick ? bigNumberText(double(lastTick->innerVolume), 2, true) : dash, kVolume);
    painter.translate(0, rowH);   // 10
    coloured(leftEnd, s.limitDown);
    value(rightEnd, lastTick ? bigNumberText(double(lastTick->outerVolume), 2, true) : dash, kVolume);
    separator();
}

// Covers six rows with separators after the third and the sixth. m_code must be set, as the lot
// search compares with it; paintEvent calls this only when a code is shown.
void StockMarketDisplay::paintHkValues(QuoteTextPainter& out, const CTZDCM_struHKStockMarketData& s, int w, int rowH)
{
    QPainter& painter = out.painter();
    const int decimals = s.decimals > 0 ? s.decimals : 3;
    const double p = s.preClose;
    const std::uint32_t l = latestPrice(s.last, static_cast<char>(s.figure68 & 0xFF), s.askPrice[0], s.bidPrice[0], s.preClose);
    const int leftEnd = w / 2 - 5;
    const int rightEnd = w - 5;
    int tickCount = 0;
    const TickRecord* ticks = heldTicks(true, tickCount);
    const TickRecord* lastTick = ticks ? &ticks[tickCount - 1] : nullptr;
    ValueRows rows(out, w, decimals, p);
    const QString& dash = rows.dash;
    auto value = [&rows](int end, const QString& text, const QColor& colour) { rows.value(end, text, colour); };
    auto coloured = [&rows](int end, std::uint32_t price) { rows.coloured(end, price); };
    auto separator = [&rows] { rows.separator(); };

    painter.translate(0, rowH);
    coloured(leftEnd, l);
    value(rightEnd, s.totalVolume ? bigNumberText(double(s.totalVolume) / 100.0, 2, true) : dash, kVolume);
    painter.translate(0, rowH);
    value(leftEnd, l ? priceText(double(l) - p, decimals) : dash, colourAgainst(l, p));
    value(rightEnd, lastTick ? bigNumberText(double(lastTick->volume) / 100.0, 0, true) : dash, kVolume);
    painter.translate(0, rowH);
    value(leftEnd, l && p ? QString::number((double(l) - p) * 100.0 / p, 'f', 2) + QStringLiteral("%") : dash,
          colourAgainst(l, p));
    value(rightEnd, s.turnover > 0 ? bigNumberText(s.turnover, 2, false) : dash, kVolume);
    separator();
    painter.translate(0, rowH);
    coloured(leftEnd, s.open);
    coloured(rightEnd, s.nominal);
    painter.translate(0, rowH);
    coloured(leftEnd, s.high);
    std::uint32_t lot = 0;
    for (int i = 0; m_pHKStockBasicInfo && i < m_nHKStockBasicInfoCount; ++i) {
        // The record is read by byte position: the code at 8, the lot at 162. memcpy is used
        // because a number at that position need not be aligned.
        const char* record = reinterpret_cast<const char*>(&m_pHKStockBasicInfo[i]);
        if (std::strncmp(record + 8, m_code, 16) == 0)
            std::memcpy(&lot, record + 162, sizeof lot);   // the last matching record counts
    }
    value(rightEnd, lot ? QString::number(double(lot), 'f', decimals) : dash, kEqual);
    painter.translate(0, rowH);
    coloured(leftEnd, s.low);
    value(rightEnd, dash, kEqual);
    separator();
}

void StockMarketDisplay::paintTicks(QuoteTextPainter& out, int w, std::uint32_t preClose, int decimals)
{
    int count = 0;
    const TickRecord* ticks = heldTicks(m_isHk, count);
    const int n = tickRowsThatFit();
    if (!ticks || n <= 0)
        return;
    QPainter& painter = out.painter();
    const int fontHeight = fontMetrics().height();
    painter.translate(0, m_rowSpacing);
    // Takes the newest ticks that fit, oldest on top: with 100 held and room for 18, indexes 82 to
    // 99.
    for (int i = std::max(0, count - n); i < count; ++i) {
        const TickRecord& tick = ticks[i];
        painter.translate(0, fontHeight + m_rowSpacing / 2);
        const int t = tick.time;
        out.setColour(kLabel);
        // The time is a number of the form HHMMSSmmm: 93015000 gives 9 and 30, written "09:30".
        out.drawAt(0, 0, QString::asprintf("%02d:%02d", t / 10000000, t % 10000000 / 100000));
        const std::uint32_t price = tick.price;
        out.setColour(colourAgainst(price, preClose));
        out.drawRightAligned(w / 2, 0, priceText(price, decimals));
        // The arrow compares with the tick before, even if that one is not on show. Only the very
        // first tick held has nothing to compare with, and an unchanged price gets no arrow.
        if (i > 0) {
            const std::uint32_t before = ticks[i - 1].price;
            if (price > before) {
                out.setColour(kUp);
                out.drawAt(w / 2, 0, QStringLiteral("↑"));
            } else if (price < before) {
                out.setColour(kDown);
                out.drawAt(w / 2, 0, QStringLiteral("↓"));
            }
        }
        out.setColour(kVolume);
        // Whole hands only: 250 shares show as 2, and fewer than 100 as 0.
        out.drawRightAligned((w / 4) * 3 + 15, 0, QString::number(tick.volume / 100));
        if (tick.tradeSide == 'B') {
            out.setColour(kUp);
            out.drawRightAligned(w - 2, 0, QStringLiteral("B"));
        } else if (tick.tradeSide == 'S') {
            out.setColour(kDown);
            out.drawRightAligned(w - 2, 0, QStringLiteral("S"));
        }
    }
}
