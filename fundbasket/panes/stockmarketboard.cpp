/*
 * Draws a price ladder for one security, with ask levels above bid levels and a bottom row of
 * limits, and emits a snapshot plus a price kind when a cell is clicked. Mainland codes are driven
 * by messages: setStockCode sends a request naming this window, nativeEvent receives the answer,
 * and onMarketAnswer fetches the record into m_current and repaints. Hong Kong codes are polled by
 * a timer, and painting reads the snapshot held by CTZMarketHKStock. Painting, hit testing and the
 * fixed height share one row geometry, so a layout change has to be made in all three.
 */
#include "fundbasket/panes/stockmarketboard.h"

#include "fundbasket/panes/marketfetch.h"
#include "include/AnswerHead.h"
#include "include/HKStockSnapshotRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace {

// The index is also the cell offset from CellAsk. It runs from the far level to the near one,
// while askPrice[0] is the nearest level, so label i belongs to askPrice[9 - i]: index 7 is "卖三"
// and reads askPrice[2].
const char* const kAskLabels[10] = {"卖十", "卖九", "卖八", "卖七", "卖六", "卖五", "卖四", "卖三", "卖二", "卖一"};
const char* const kBidLabels[10] = {"买一", "买二", "买三", "买四", "买五", "买六", "买七", "买八", "买九", "买十"};

// Bytes of the stock basic information the board reads by position.
constexpr int kListingStatusByte = 188;   // 'P' on a STAR security: no price limits
constexpr int kLimitRuleByte = 215;       // 10 or 17: limits follow from the previous close
constexpr int kKindStar = 21;
constexpr int kKindChiNext = 18;
constexpr int kAnswerHeadSize = 237;
constexpr int kChangeFrom = 93000000;     // the change column only counts inside continuous trading
constexpr int kChangeUntil = 145700000;

// The offset is not checked, so it must lie inside the record. Reading through a char pointer is
// allowed at any alignment.
char basicByte(const CTZDCM_StockBasicInfoData& info, int offset)
{
    return reinterpret_cast<const char*>(&info)[offset];
}

// The high half of the low byte selects the group, so kinds 48 to 79 match. The STAR kind 21 and
// the ChiNext kind 18 both fall in group 0x10 and do not.
bool isFundOrBondKind(int kind)
{
    const int group = kind & 0xF0;
    return group == 0x30 || group == 0x40;
}

// Prices are integers in 1/10000 of the currency unit: 123400 with 2 decimals gives "12.34". The
// parameter is a double so that a computed limit such as preClose * 1.1 is rounded only once,
// here.
QString priceText(double value, int decimals)
{
    return QString::number(value / 10000.0, 'f', decimals);
}

} // namespace

StockMarketBoard::StockMarketBoard(QWidget* parent)
    : QWidget(parent)
{
    m_palette[Background] = QColor(0, 0, 0);
    m_palette[NormalText] = QColor(255, 255, 7);
    m_palette[HoverText] = QColor(255, 255, 255);
    m_palette[HoverFill] = QColor(39, 11, 11);
    m_palette[Separator] = QColor(44, 44, 44);
    m_palette[Up] = QColor(255, 50, 50);
    m_palette[Down] = QColor(0, 230, 0);
    m_palette[HkEqual] = QColor(184, 179, 179);
    // Without tracking, Qt delivers move events only while a button is down, and the hover row
    // would not follow the mouse.
    setMouseTracking(true);
    std::memset(&m_current, 0, sizeof m_current);
    std::memset(&m_previous, 0, sizeof m_previous);
    std::memset(&m_codeEntry, 0, sizeof m_codeEntry);
    std::memset(m_code, 0, sizeof m_code);
    std::memset(&m_basicInfo, 0, sizeof m_basicInfo);
    std::memset(m_hkClickCopy, 0, sizeof m_hkClickCopy);

    // The stock server may log in after the window opens.
    if (CTZMarketStock::GetMarketAccountInfo() == 0) {
        auto* retry = new QTimer(this);
        retry->setInterval(1000);
        connect(retry, &QTimer::timeout, this, [this, retry] {
            if (CTZMarketStock::GetMarketAccountInfo() != 0) {
                retry->stop();
                // The timer is deleted through the event loop because this code runs inside its
                // own timeout signal.
                retry->deleteLater();
            }
        });
        retry->start();
    }
    m_basicInfoTimer = new QTimer(this);
    connect(m_basicInfoTimer, &QTimer::timeout, this, &StockMarketBoard::onBasicInfoTick);
    m_basicInfoTimer->start(1000);
    m_hkTimer = new QTimer(this);
    connect(m_hkTimer, &QTimer::timeout, this, &StockMarketBoard::onHkTick);
    m_hkTimer->start(1000);
}

StockMarketBoard::~StockMarketBoard()
{
    m_hkTimer->stop();
    void* buffer = m_answerBuffer;
    // The buffer outlives the single fetch: onMarketAnswer hands it back in for each new answer,
    // so it is released only after a failed fetch or here.
    TZ_MarketReleaseData(buffer, true);
    m_answerBuffer = nullptr;
}

// Polls until the login and the basic information table are both there. The timer then stops
// itself; setStockCode starts it again for a mainland code, and the next tick stops it at once if
// the table is already loaded.
void StockMarketBoard::onBasicInfoTick()
{
    if (CTZMarketStock::m_nMarketServerId == -1)
        CTZMarketStock::GetMarketAccountInfo();
    if (!CTZMarketStock::m_pStockBasicInfo || CTZMarketStock::m_nStockBasicInfoCount == 0)
        CTZMarketStock::GetStockBasicInfo();
    if (CTZMarketStock::m_pStockBasicInfo && CTZMarketStock::m_nStockBasicInfoCount > 0)
        m_basicInfoTimer->stop();
}

void StockMarketBoard::onHkTick()
{
    if (CTZMarketHKStock::m_nMarketServerId == -1)
        CTZMarketHKStock::GetMarketAccountInfo();
    // Hong Kong codes get no answer message here. Each tick asks for a fresh snapshot and
    // schedules a repaint, which reads whatever snapshot is held by then.
    if (m_isHk) {
        CTZMarketHKStock::GetMarketSnapShot(m_code, m_exchangeType);
        update();
    }
}

void StockMarketBoard::setStockCode(const QByteArray& code, int exchangeType)
{
    if (code.isEmpty()) {
        setStockCode(static_cast<const char*>(nullptr), exchangeType, false);
        return;
    }
    // Cuts the code at its first NUL, so a padded field works. A field that starts with NUL
    // becomes an empty text, which the other overload treats as clearing the board.
    const QByteArray text(code.constData(), int(strnlen(code.constData(), size_t(code.size()))));
    setStockCode(text.constData(), exchangeType, false);
}

// A null or empty code or a negative exchange clears the board; a mainland answer still on its way
// is then dropped, because onMarketAnswer tests m_code[0]. The code must not point into m_code,
// which is zeroed before the copy is made.
void StockMarketBoard::setStockCode(const char* code, int exchangeType, bool isHk)
{
    if (!code || !*code || exchangeType < 0) {
        std::memset(m_code, 0, sizeof m_code);
        m_exchangeType = -1;
        std::memset(&m_current, 0, sizeof m_current);
        std::memset(&m_previous, 0, sizeof m_previous);
        update();
        return;
    }
    std::memset(m_code, 0, sizeof m_code);
    // Copying one byte less than the array, after zeroing it, keeps the text terminated even when
    // the code is too long.
    std::strncpy(m_code, code, sizeof m_code - 1);
    m_exchangeType = exchangeType;
    m_isHk = isHk;
    std::memset(&m_codeEntry, 0, sizeof m_codeEntry);
    std::strncpy(m_codeEntry.code, code, sizeof m_codeEntry.code - 1);
    m_codeEntry.market = exchangeType;
    // Zeroing the record keeps the former security's prices from being painted under the new code
    // while its first snapshot is awaited.
    std::memset(&m_current, 0, sizeof m_current);

    if (isHk) {
        m_serverId = CTZMarketHKStock::m_nMarketServerId;
        // The level count has to be set before painting, as it bounds the reads of the snapshot's
        // level arrays. It also changes the fixed height when automatic height is on.
        setLevels(5);
        update();
        CTZMarketHKStock::GetMarketSnapShot(m_code, exchangeType);
        CTZMarketHKStock::GetHKStockBasioInfo(CTZMarketHKStock::m_nMarketServerId);
        // Starting a running timer restarts it with the new interval, so Hong Kong polling goes
        // from the constructor's 1000 ms to 300 ms.
        m_hkTimer->start(300);
        m_basicInfoTimer->stop();
        update();
        return;
    }

    m_serverId = CTZMarketStock::m_nMarketServerId;
    // Cleared before the lookup so that the listing status and limit rule of the former code
    // cannot decide the new code's limits if the lookup writes nothing.
    std::memset(&m_basicInfo, 0, sizeof m_basicInfo);
    CTZMarketStock::GetStockBasicInfo(m_code, exchangeType, m_basicInfo);
    setLevels(10);
    update();
    MarketRequestHead head;
    std::memset(&head, 0, sizeof head);
    head.size = sizeof head;
    head.value4 = 1000000;
    head.dataType = DATATYPE_STOCK_SNAPSHOT;
    head.value12 = 'd';
    head.value13 = 1;
    head.codeCount = 1;
    head.recordSize = sizeof(STTZ_SecurityCode);
    // These two fields route the answer: it arrives as this message at this widget's own window,
    // where nativeEvent picks it up.
    head.replyMessage = WM_MARKET_ANSWER;
    head.replyWindow = win32::handleOf(this);
    const QDateTime now = QDateTime::currentDateTime();
    head.date = now.date().year() * 10000 + now.date().month() * 100 + now.date().day();
    // Packed as decimal digits, hour first: 14:05:09 becomes 140509. The date above is packed the
    // same way, year first.
    head.time = now.time().hour() * 10000 + now.time().minute() * 100 + now.time().second();
    if (m_serverId != 0)
        TZ_DCMarketSendReqData(m_serverId, reinterpret_cast<char*>(&head), reinterpret_cast<char*>(&m_codeEntry),
                               nullptr, nullptr, nullptr, nullptr);
    m_basicInfoTimer->start(300);
    m_hkTimer->stop();
    update();
}

bool StockMarketBoard::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType == "windows_generic_MSG" && message) {
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_MARKET_ANSWER) {
            // The message carries the address of an answer head in wParam. Returning true
            // afterwards keeps Qt from processing the message any further.
            onMarketAnswer(reinterpret_cast<const AnswerHead*>(msg->wParam));
            if (result)
                *result = 0;
            return true;
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

// The message only announces data; the record itself is fetched for m_codeEntry, the code set
// last. Failed answers, other data types and answers arriving while no code is set are ignored.
void StockMarketBoard::onMarketAnswer(const AnswerHead* answer)
{
    if (!answer)
        return;
    AnswerHead head;
    static_assert(sizeof head == kAnswerHeadSize, "the answer head is 237 bytes");
    std::memcpy(&head, answer, sizeof head);
    if (head.result != 0 || head.id != DATATYPE_STOCK_SNAPSHOT || !m_code[0])
        return;
    // Taken before the fetch overwrites m_current, since the comparison below needs both states.
    const CTZDCM_struStockMarketData old = m_current;
    if (m_serverId != 0) {
        // Buffer, count and byte size are members passed in again on each call, so the three must
        // stay consistent with one another; the failure branch therefore resets them together.
        const int got = quotepane::fetchFunction()(m_serverId, DATATYPE_STOCK_SNAPSHOT, m_answerBuffer, m_answerCount, m_answerBytes,
                                reinterpret_cast<char*>(&m_codeEntry), 1, TICKDATA_DEFAULT);
        if (got == 0 && m_answerBuffer && m_answerCount >= 1) {
            m_answerBytes = std::max(m_answerBytes, m_answerCount * int(sizeof(CTZDCM_struStockMarketData)));
            std::memcpy(&m_current, m_answerBuffer, sizeof m_current);
        } else {
            void* buffer = m_answerBuffer;
            TZ_MarketReleaseData(buffer, true);
            m_answerBuffer = nullptr;
            m_answerCount = 0;
            m_answerBytes = 0;
            std::memset(&m_current, 0, sizeof m_current);
            std::memset(&m_previous, 0, sizeof m_previous);
        }
    }
    if (m_answerBuffer && m_answerCount >= 1 && m_levels > 0) {
        const int time = m_current.time;
        // Both bounds are exclusive, so a snapshot stamped exactly 93000000 or 145700000 still
        // clears the comparison base. A zeroed base has a totalVolume of 0, which makes changeText
        // return nothing.
        if (time <= kChangeFrom || time >= kChangeUntil) {
            std::memset(&m_previous, 0, sizeof m_previous);
        } else {
            // The change column counts from the snapshot before the depth last moved.
            for (int k = 0; k < m_levels; ++k) {
                // One differing price or volume at a shown level is enough. If the depth goes A,
                // B, B, the third answer leaves A as the base, so the change stays on screen
                // instead of vanishing with a repeated snapshot. When the first answer after a
                // code change brings a non-zero depth, the base becomes the zeroed record and the
                // column stays blank.
                if (m_current.askPrice[k] != old.askPrice[k] || m_current.askVolume[k] != old.askVolume[k]
                    || m_current.bidPrice[k] != old.bidPrice[k] || m_current.bidVolume[k] != old.bidVolume[k]) {
                    m_previous = old;
                    break;
                }
            }
        }
    }
    update();
}

// Switching it off only ends later adjustments; the height fixed last stays in force.
void StockMarketBoard::setAutoHeight(bool on)
{
    if (on == m_autoHeight)
        return;
    m_autoHeight = on;
    applyFixedHeight();
}

void StockMarketBoard::setLevels(int levels)
{
    m_levels = levels;
    applyFixedHeight();
}

int StockMarketBoard::rowHeight() const
{
    return fontMetrics().height() + m_rowSpacing;
}

// Four equal columns, at least 40 pixels each: an inner width of 300 gives 75, and below 160 the
// columns stop shrinking and run past the right edge.
int StockMarketBoard::columnWidth() const
{
    const int w = width() - 2 * m_margin;
    return w >= 160 ? w / 4 : 40;
}

void StockMarketBoard::applyFixedHeight()
{
    // Counts the ask rows, the bid rows and the bottom row, plus two pixels for the two
    // separators. With rows of 20, 5 levels and a margin of 4 this is 20 * 11 + 8 + 2 = 230.
    if (m_autoHeight)
        setFixedHeight(rowHeight() * (2 * m_levels + 1) + 2 * m_margin + 2);
}

void StockMarketBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyFixedHeight();
}

// Numbers the cells from top to bottom for the click signals: "涨停" is 0, "卖十" to "卖一" are 1 to 10,
// "买一" to "买十" are 12 to 21 and "跌停" is 24. Other cells give -1.
int StockMarketBoard::priceKindOfCell(int cell)
{
    if (cell >= CellAsk && cell < CellAsk + 10)
        return cell - CellAsk + 1;
    if (cell >= CellBid && cell < CellBid + 10)
        return cell - CellBid + 12;
    if (cell == CellLimitUp)
        return 0;
    if (cell == CellLimitDown)
        return 24;
    return -1;
}

// Inverts the layout of paintEvent. With rows of 20, 5 levels and a margin of 4, y = 50 is ask row
// (50 - 4) / 20 = 2, which becomes CellAsk + 5 + 2, the "卖三" cell. The bid rows end before y = 205
// and the bottom row before y = 226.
int StockMarketBoard::cellAt(const QPoint& pos) const
{
    const int x = pos.x();
    const int y = pos.y();
    const int rowH = rowHeight();
    const int levels = m_levels;
    const int bottom = rowH * (2 * levels + 1) + 2 + m_margin;
    if (x < m_margin || x > width() - 2 * m_margin || y < m_margin || y > bottom || levels <= 0)
        return CellNone;
    if (y < levels * rowH + m_margin) {
        const int row = std::min((y - m_margin) / rowH, levels - 1);
        // With fewer than ten levels the far asks are left out, so the first visible row starts at
        // offset 10 - levels.
        return CellAsk + (10 - levels) + row;
    }
    if (y < 2 * levels * rowH + 1 + m_margin) {
        // The separator between the two sides is counted with the bids; its pixel would give -1
        // before the division, and the clamp keeps it in the first bid row.
        const int row = std::clamp((y - levels * rowH - m_margin - 1) / rowH, 0, levels - 1);
        return CellBid + row;
    }
    if (y < bottom)
        return x < width() / 2 ? CellLimitUp : CellLimitDown;
    return CellNone;
}

// Returns null until a snapshot is held. The record is not owned by the board, so callers read it
// within the same call or copy it.
const CTZDCM_struHKStockMarketData* StockMarketBoard::heldHkSnapshot() const
{
    if (!CTZMarketHKStock::m_pSnapShot || CTZMarketHKStock::m_nSnapShotCount < 1)
        return nullptr;
    return CTZMarketHKStock::snapshots();
}

QString StockMarketBoard::volumeText(std::int64_t volume, int kind, int market) const
{
    // Only the low 32 bits count, read as signed; zero or a negative result leaves the cell blank.
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(volume & 0xFFFFFFFF));
    if (v <= 0)
        return QString();
    // Funds and bonds are shown without the division by 100, and on market 0 they are divided by
    // 10. For mainland stocks 250 shows as "2", with the remainder dropped, while 50 shows as
    // "0.50".
    if (!m_isHk && isFundOrBondKind(kind)) {
        if (market == 0)
            return QString::number(v / 10);
        return QString::number(v);
    }
    if (v >= 100)
        return QString::number(m_isHk ? v : v / 100);
    return QString::number(v / 100.0, 'f', 2);
}

// Finds the same price in the base snapshot and shows the difference in volume, rounded to
// hundreds. The colour is set only when the returned text is not empty. A price absent from the
// base gives no text, since there is nothing to compare it with.
QString StockMarketBoard::changeText(std::uint32_t price, std::int64_t volume, QColor& colour) const
{
    if (m_previous.totalVolume <= 0 || m_current.totalVolume <= 0 || m_levels < 1)
        return QString();
    bool found = false;
    std::int64_t matched = 0;   // copied out: the record is packed
    for (int k = 0; k < m_levels && !found; ++k)
        if (m_previous.askPrice[k] == price) {
            matched = m_previous.askVolume[k];
            found = true;
        }
    // The bids are searched as well because a price can move from one side of the book to the
    // other between two snapshots.
    for (int k = 0; k < m_levels && !found; ++k)
        if (m_previous.bidPrice[k] == price) {
            matched = m_previous.bidVolume[k];
            found = true;
        }
    if (!found)
        return QString();
    // Each side is rounded before subtracting: 1250 now and 1040 before become 13 and 10, shown as
    // "+3".
    const std::int64_t now = (volume + 50) / 100;
    const std::int64_t before = (static_cast<std::int32_t>(matched & 0xFFFFFFFF) + 50) / 100;
    const std::int64_t d = now - before;
    if (d > 0) {
        colour = m_palette[Up];
        return QStringLiteral("+") + QString::number(d);
    }
    if (d < 0) {
        colour = m_palette[Down];
        return QString::number(d);
    }
    return QString();
}

void StockMarketBoard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QuoteTextPainter out(painter, m_drawn);
    painter.fillRect(rect(), m_palette[Background]);
    painter.translate(m_margin, m_margin);
    const CTZDCM_struHKStockMarketData* hk = m_isHk ? heldHkSnapshot() : nullptr;
    // Without a held snapshot only the background is painted; the code below dereferences hk
    // whenever m_isHk is set.
    if (m_isHk && !hk)
        return;

    const int fontHeight = fontMetrics().height();
    const int rowH = fontHeight + m_rowSpacing;
    const int w = width() - 2 * m_margin;
    const int c = columnWidth();
    int decimals = m_isHk ? hk->decimals : m_current.decimals;
    if (decimals <= 0)
        decimals = 3;
    const std::uint32_t reference = m_isHk ? hk->preClose : m_current.preClose;
    const int kind = m_current.kind;
    const int market = m_current.market;

    // Each row is drawn at y = 0 and then moves the painter's origin down by one row, so the order
    // of the calls is the layout. The price's colour also applies to the volume; a price equal to
    // the previous close keeps the normal or hover colour.
    auto paintLevel = [&](int cell, const char* label, std::uint32_t price, std::int64_t volume) {
        if (m_hoverCell == cell) {
            painter.fillRect(QRect(0, 0, 4 * c + 2, rowH), m_palette[HoverFill]);
            out.setColour(m_palette[HoverText]);
        } else {
            out.setColour(m_palette[NormalText]);
        }
        out.drawAt(5, fontHeight, QString::fromUtf8(label));
        if (price > reference)
            out.setColour(m_palette[Up]);
        else if (price < reference)
            out.setColour(m_palette[Down]);
        if (price > 0)
            out.drawAt(c - 5, fontHeight, priceText(price, decimals));
        out.drawRightAligned(3 * c - 6, fontHeight, volumeText(volume, kind, market));
        if (!m_isHk && price > 0) {
            QColor colour;
            const QString change = changeText(price, volume, colour);
            if (!change.isEmpty()) {
                out.setColour(colour);
                out.drawRightAligned(4 * c - 6, fontHeight, change);
            }
        }
        painter.translate(0, rowH);
    };
    auto separator = [&] {
        painter.setPen(m_palette[Separator]);
        painter.drawLine(-5, 0, w + 10, 0);
        painter.translate(0, 1);
    };

    // With 5 levels i runs from 5 to 9, so k falls from 5 to 1 and the best ask ends up directly
    // above the separator.
    for (int i = 10 - m_levels; i < 10; ++i) {
        const int k = 10 - i;   // level 1 is "卖一"
        const std::uint32_t price = m_isHk ? hk->askPrice[k - 1] : m_current.askPrice[k - 1];
        const std::int64_t volume = m_isHk ? std::int64_t(hk->askVolume[k - 1]) : std::int64_t(m_current.askVolume[k - 1]);
        paintLevel(CellAsk + i, kAskLabels[i], price, volume);
    }
    separator();
    for (int j = 0; j < m_levels; ++j) {
        const std::uint32_t price = m_isHk ? hk->bidPrice[j] : m_current.bidPrice[j];
        const std::int64_t volume = m_isHk ? std::int64_t(hk->bidVolume[j]) : std::int64_t(m_current.bidVolume[j]);
        paintLevel(CellBid + j, kBidLabels[j], price, volume);
    }
    separator();
    paintBottomRow(out, c, fontHeight, rowH);
}

// Expects the painter's origin to be already at the bottom row, as paintEvent leaves it. The
// labels are drawn first, so they remain when no snapshot is available for the figures.
void StockMarketBoard::paintBottomRow(QuoteTextPainter& out, int c, int fontHeight, int rowH)
{
    QPainter& painter = out.painter();
    if (m_hoverCell == CellLimitUp) {
        painter.fillRect(QRect(0, 0, 2 * c + 2, rowH), m_palette[HoverFill]);
        out.setColour(m_palette[HoverText]);
    } else {
        out.setColour(m_palette[NormalText]);
    }
    out.drawAt(5, fontHeight, m_isHk ? QStringLiteral("按盘") : QStringLiteral("涨停"));
    if (m_hoverCell == CellLimitDown) {
        painter.fillRect(QRect(2 * c, 0, 2 * c + 2, rowH), m_palette[HoverFill]);
        out.setColour(m_palette[HoverText]);
    } else {
        out.setColour(m_palette[NormalText]);
    }
    out.drawAt(2 * c + 5, fontHeight, m_isHk ? QStringLiteral("每手") : QStringLiteral("跌停"));

    const int limitUpX = c - 5;
    const int limitDownEnd = 4 * c - 6;
    if (m_isHk) {
        const CTZDCM_struHKStockMarketData* hk = heldHkSnapshot();
        if (!hk || !hk->code[0])
            return;
        const int decimals = hk->decimals > 0 ? hk->decimals : 3;
        if (hk->nominal > hk->preClose)
            out.setColour(m_palette[Up]);
        else if (hk->nominal < hk->preClose)
            out.setColour(m_palette[Down]);
        else
            out.setColour(m_palette[HkEqual]);
        out.drawAt(limitUpX, fontHeight, priceText(hk->nominal, decimals));
        QString unit = QStringLiteral("-");
        // Looks up the board lot by comparing codes over at most 16 characters. A missing table or
        // an unlisted code leaves "-".
        for (int i = 0; m_pHKStockBasicInfo && i < m_nHKStockBasicInfoCount; ++i) {
            const char* infoCode = reinterpret_cast<const char*>(&m_pHKStockBasicInfo[i]) + 8;
            if (std::strncmp(infoCode, m_code, 16) == 0) {
                std::uint32_t lot = 0;
                // Copied out because a value at byte 162 of the record need not be aligned for a
                // 32-bit read.
                std::memcpy(&lot, reinterpret_cast<const char*>(&m_pHKStockBasicInfo[i]) + 162, sizeof lot);
                unit = QString::number(lot);
                break;
            }
        }
        out.drawRightAligned(limitDownEnd, fontHeight, unit);
        return;
    }
    if (!m_current.code[0])
        return;
    const int decimals = m_current.decimals > 0 ? m_current.decimals : 3;
    const int kind = m_current.kind;
    // This test comes before the STAR and limit rule tests, so a fund or bond shows dashes
    // whatever its basic information holds.
    if (isFundOrBondKind(kind)) {
        out.setColour(m_palette[NormalText]);
        out.drawAt(limitUpX, fontHeight, QStringLiteral("-"));
        out.drawRightAligned(limitDownEnd, fontHeight, QStringLiteral("-"));
        return;
    }
    if (kind == kKindStar && basicByte(m_basicInfo, kListingStatusByte) == 'P') {
        out.setColour(m_palette[Up]);
        out.drawAt(limitUpX, fontHeight, QStringLiteral("9999.99"));
        out.setColour(m_palette[Down]);
        out.drawRightAligned(limitDownEnd, fontHeight, QStringLiteral("0.01"));
        return;
    }
    const char rule = basicByte(m_basicInfo, kLimitRuleByte);
    const bool fromPreClose = rule == 10 || rule == 17;
    out.setColour(m_palette[Up]);
    QString up;
    if (fromPreClose)
        up = kind == kKindChiNext ? priceText(m_current.preClose * 1.1, decimals) : QStringLiteral("-");
    else
        up = priceText(m_current.limitUp, decimals);
    out.drawAt(limitUpX, fontHeight, up);
    out.setColour(m_palette[Down]);
    const QString down = fromPreClose ? priceText(m_current.preClose * 0.9, decimals)
                                      : priceText(m_current.limitDown, decimals);
    out.drawRightAligned(limitDownEnd, fontHeight, down);
}

void StockMarketBoard::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    const int cell = cellAt(event->pos());
    // Repaints only when the mouse enters another cell, not for every pixel it moves.
    if (cell != m_hoverCell) {
        m_hoverCell = cell;
        update();
    }
}

void StockMarketBoard::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    m_hoverCell = CellNone;
    update();
}

void StockMarketBoard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hoverCell = CellNone;
    update();
}

// Returns false and emits nothing when the position is outside the cells. Otherwise the whole
// snapshot goes out with the price kind, so the receiver can check the code and pick the price
// itself.
bool StockMarketBoard::offerPrice(const QPoint& pos, bool doubleClick)
{
    const int cell = cellAt(pos);
    if (cell == CellNone)
        return false;
    // A STAR security without price limits has no limit price to offer.
    if ((cell == CellLimitUp || cell == CellLimitDown) && m_current.kind == kKindStar
        && basicByte(m_basicInfo, kListingStatusByte) == 'P')
        return false;
    QByteArray record;
    if (m_isHk) {
        const CTZDCM_struHKStockMarketData* hk = heldHkSnapshot();
        if (hk)
            std::memcpy(m_hkClickCopy, hk, sizeof m_hkClickCopy);
        else
            std::memset(m_hkClickCopy, 0, sizeof m_hkClickCopy);
        // The byte array holds its own copy, so a later poll or answer cannot change a record
        // already handed out.
        record = QByteArray(m_hkClickCopy, int(sizeof m_hkClickCopy));
    } else {
        record = QByteArray(reinterpret_cast<const char*>(&m_current), int(sizeof m_current));
    }
    const int kind = priceKindOfCell(cell);
    if (doubleClick)
        emit stockPriceDoubleClicked(record, kind);
    else
        emit stockPriceClicked(record, kind);
    return true;
}

void StockMarketBoard::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    offerPrice(event->pos(), false);
}

void StockMarketBoard::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
}

void StockMarketBoard::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Not the base handler: it would offer the price a second time as a press.
    event->accept();
    // Qt has delivered the first press of the double click before this, so a receiver connected to
    // both signals gets stockPriceClicked first and then stockPriceDoubleClicked.
    offerPrice(event->pos(), true);
}
