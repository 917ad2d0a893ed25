/*
 * Draws one code's intraday minutes as a price line over volume bars. Showing a code clears the
 * old series, sends a request, draws what the cache already holds and starts a timer that repeats
 * the request. Answers come back as window messages to nativeEvent, which has loadSeries read the
 * cache and drawSeries turn the records into plot data. The raw bytes drawn last decide whether a
 * block brings anything new, and a hidden chart only notes that a replot is due until it is shown.
 */
#include "platform/chartpanes/CMarketAnalysisChart.h"

#include "include/AnswerHead.h"
#include "include/MarketTypes.h"
#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <cstring>
#include <qcustomplot.h>

namespace {

constexpr int kRefreshMs = 3000;
constexpr int kSessionMinutes = 240;

// Position of a minute (hhmmss of its end) on the day's axis: 1 for 9:31, 120 for 11:30,
// 121 for 13:01, 240 for 15:00; 0 for the opening auction and earlier.
int minuteIndex(int time)
{
    // For 93100 this gives 9 * 60 + 31 = 571 minutes, which is index 1 once the 570 minutes of
    // 9:30 are taken off.
    const int minutes = time / 10000 * 60 + time / 100 % 100;
    if (minutes <= 9 * 60 + 30)
        return 0;
    if (minutes <= 11 * 60 + 30)
        return minutes - (9 * 60 + 30);
    // Times in the lunch break share the last morning position, so the axis has no gap between the
    // sessions.
    if (minutes <= 13 * 60)
        return 120;
    // 130100 is minute 781, so 120 + 781 - 780 = 121. Times after 15:00 stay at 240.
    return qMin(kSessionMinutes, 120 + minutes - 13 * 60);
}

QString priceText(double price)
{
    return QString::number(price, 'f', 2);
}

} // namespace

CMarketAnalysisChart::CMarketAnalysisChart(QWidget* parent)
    : QWidget(parent), m_marketData(std::make_unique<CTZMarketStock>())
{
    // The style sheet below selects by this name, which keeps the white background from spreading
    // to the child widgets.
    setObjectName("CMarketAnalysisChart");
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt does not paint a style sheet background for a QWidget subclass.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet("#CMarketAnalysisChart{background:white;}");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(2);
    m_header = new QLabel(this);
    m_header->setObjectName("labelChartHeader");
    m_header->setStyleSheet("font: 13px \"黑体\"; color: rgb(30,30,30);");
    layout->addWidget(m_header);

    m_plot = new QCustomPlot(this);
    // Keyboard focus stays with the chart widget, whose keyPressEvent handles the bound key.
    m_plot->setFocusPolicy(Qt::NoFocus);
    // the plot draws into buffers of its own size: a chart squeezed to nothing by the trade
    // area below still leaves it a pixel, so that no drawing starts on an empty buffer
    m_plot->setMinimumSize(1, 1);
    layout->addWidget(m_plot, 1);

    // price on top (three parts of the height), volume below (one part)
    QCPAxisRect* priceRect = m_plot->axisRect();
    auto* volumeRect = new QCPAxisRect(m_plot);
    m_plot->plotLayout()->addElement(1, 0, volumeRect);
    m_plot->plotLayout()->setRowStretchFactor(0, 3);
    m_plot->plotLayout()->setRowStretchFactor(1, 1);
    m_plot->plotLayout()->setRowSpacing(0);
    // The shared group gives both rects the same left and right margins, so a minute's bar stands
    // exactly under its price even when the axis labels differ in width.
    auto* margins = new QCPMarginGroup(m_plot);
    priceRect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    volumeRect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);

    // The tick positions are minuteIndex values. 120 carries two labels because the morning's end
    // and the afternoon's start fall on the same point.
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    ticker->addTick(0, "09:30");
    ticker->addTick(60, "10:30");
    ticker->addTick(120, "11:30/13:00");
    ticker->addTick(180, "14:00");
    ticker->addTick(240, "15:00");
    for (QCPAxisRect* rect : {priceRect, volumeRect}) {
        rect->axis(QCPAxis::atBottom)->setTicker(ticker);
        rect->axis(QCPAxis::atBottom)->grid()->setPen(QPen(QColor(225, 225, 225), 0, Qt::DotLine));
        rect->axis(QCPAxis::atLeft)->grid()->setPen(QPen(QColor(225, 225, 225), 0, Qt::DotLine));
    }
    priceRect->axis(QCPAxis::atBottom)->setTickLabels(false);
    for (QCPAxisRect* rect : {priceRect, volumeRect})
        rect->axis(QCPAxis::atBottom)->setRange(-6, kSessionMinutes + 6);   // room for the 9:30 and 15:00 labels
    volumeRect->axis(QCPAxis::atLeft)->ticker()->setTickCount(2);
    volumeRect->axis(QCPAxis::atLeft)->setNumberFormat("gb");
    priceRect->axis(QCPAxis::atLeft)->setNumberFormat("f");
    priceRect->axis(QCPAxis::atLeft)->setNumberPrecision(2);

    // said in the empty chart until a code's minutes arrive
    m_emptyHint = new QCPItemText(m_plot);
    m_emptyHint->setClipToAxisRect(false);
    // The position is a fraction of the price rect, so (0.5, 0.5) stays in its middle at any size.
    m_emptyHint->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_emptyHint->position->setAxisRect(priceRect);
    m_emptyHint->position->setCoords(0.5, 0.5);
    m_emptyHint->setColor(QColor(150, 150, 150));
    m_emptyHint->setText(QStringLiteral("输入证券代码后显示分时走势"));

    m_priceLine = m_plot->addGraph(priceRect->axis(QCPAxis::atBottom), priceRect->axis(QCPAxis::atLeft));
    m_priceLine->setPen(QPen(QColor(20, 68, 160), 1.5));
    m_closeLine = m_plot->addGraph(priceRect->axis(QCPAxis::atBottom), priceRect->axis(QCPAxis::atLeft));
    m_closeLine->setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
    m_volumeBars = new QCPBars(volumeRect->axis(QCPAxis::atBottom), volumeRect->axis(QCPAxis::atLeft));
    m_volumeBars->setWidth(0.8);
    m_volumeBars->setPen(Qt::NoPen);
    m_volumeBars->setBrush(QColor(90, 120, 170));

    // Uses the price line, the bars and the hint, so it has to come after all three are created.
    showEmptyAxes(true);
    m_header->setText(QStringLiteral("走势图"));
    // The timer is only connected here; showCode starts it once there is a code to ask for.
    connect(&m_refresh, &QTimer::timeout, this, &CMarketAnalysisChart::requestSeries);
}

// Defined here, where CTZMarketStock is a complete type, as the unique_ptr needs it to delete the
// object.
CMarketAnalysisChart::~CMarketAnalysisChart() = default;

void CMarketAnalysisChart::bindKey(int virtualKey, HWND window, UINT message)
{
    m_boundKey = virtualKey;
    m_boundWindow = window;
    m_boundMessage = message;
}

int CMarketAnalysisChart::qtKeyOf(int virtualKey)
{
    // Both ranges run in the same order, so 123 becomes Key_F1 + 11, which is F12.
    if (virtualKey >= 112 && virtualKey <= 135)      // F1 .. F24
        return Qt::Key_F1 + (virtualKey - 112);
    // Qt uses the same values for digits and capital letters, so these codes pass through
    // unchanged.
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return virtualKey;
    return 0;
}

void CMarketAnalysisChart::keyPressEvent(QKeyEvent* event)
{
    const int bound = qtKeyOf(m_boundKey);
    // A bound value of 0 means that no key is set or that it has no translation. Such presses,
    // like those of other keys, go to the base class, which leaves them for the parent.
    if (bound != 0 && event->key() == bound && m_boundWindow != 0) {
        SendMessage(m_boundWindow, m_boundMessage, 0, 0);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CMarketAnalysisChart::showCode(int market, const QString& code)
{
    if (code.isEmpty())
        return;
    // Setting the same code again keeps the drawn series and does not restart the refresh timer.
    if (code == m_code && market == m_market)
        return;
    m_code = code;
    m_market = market;
    m_name.clear();
    // Must follow the new code and the emptied name, because the header and hint it writes are
    // made from them.
    clearSeries();
    // Goes before loadSeries because it also looks up the server id, without which loadSeries
    // returns at once. The load then draws minutes already in the cache without waiting for the
    // answer.
    requestSeries();
    loadSeries();
    m_refresh.start(kRefreshMs);
}

MinuteCodeRecord CMarketAnalysisChart::codeRecord() const
{
    MinuteCodeRecord record;
    // With the record zeroed and the copy limited to one byte less than the field, the code text
    // stays terminated even when it is cut.
    std::memset(&record, 0, sizeof record);
    const QByteArray code = win32::toGbk(m_code);
    std::strncpy(record.code, code.constData(), sizeof(record.code) - 1);
    record.market = m_market;
    return record;
}

void CMarketAnalysisChart::requestSeries()
{
    if (m_code.isEmpty())
        return;
    // A negative id means no market server is known yet. The lookup is repeated on each request,
    // so the timer picks up a session that appears after the code was set.
    if (m_marketData->m_nMarketServerId < 0)
        m_marketData->GetMarketAccountInfo();
    if (m_marketData->m_nMarketServerId < 0)
        return;
    MinuteCodeRecord record = codeRecord();
    // The counts and sizes run in parallel over five slots, of which only the first is used: one
    // record of the size of MinuteCodeRecord.
    int counts[5] = {1, 0, 0, 0, 0};
    int sizes[5] = {int(sizeof(MinuteCodeRecord)), 0, 0, 0, 0};
    CTZ_MarketManager::SendMarketRequset(m_marketData->m_nMarketServerId, win32::handleOf(this), DATATYPE_STOCK_MIN,
                                         counts, 5, sizes, 5, 1, reinterpret_cast<char*>(&record), nullptr,
                                         nullptr, nullptr, nullptr, 0, nullptr, WM_MARKET_ANSWER);
}

bool CMarketAnalysisChart::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    // For this message wParam carries the address of the answer head, so a zero value is left to
    // the base class along with unrelated messages.
    if (eventType != "windows_generic_MSG" || !msg || msg->message != WM_MARKET_ANSWER || !msg->wParam)
        return QWidget::nativeEvent(eventType, message, result);
    AnswerHead head;
    std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
    // The answer's code is not compared. loadSeries reads the cache for the code shown now, so a
    // late answer to an earlier code cannot bring back its series.
    if (head.id == DATATYPE_STOCK_MIN && head.result == 0)
        loadSeries();
    return true;
}

void CMarketAnalysisChart::loadSeries()
{
    if (m_code.isEmpty() || m_marketData->m_nMarketServerId < 0)
        return;
    MinuteCodeRecord record = codeRecord();
    char* block = nullptr;
    int count = 0;
    const int result = TZ_DCMarketGetMaintianData(m_marketData->m_nMarketServerId, DATATYPE_STOCK_MIN, block, count, 0,
                                                  reinterpret_cast<char*>(&record), 1, TICKDATA_DEFAULT);
    // drawSeries reads the last record without checking the count, so an empty block must not
    // reach it.
    if (result == 0 && block && count > 0)
        drawSeries(reinterpret_cast<const StockMinutePoint*>(block), count);
    // The block can be given back here because drawSeries copies the bytes and numbers it needs
    // and keeps no pointer into it.
    void* released = block;
    TZ_MarketReleaseData(released, true);
}

void CMarketAnalysisChart::drawSeries(const StockMinutePoint* points, int count)
{
    // the cache answers every refresh: minutes that did not change are not drawn again
    const auto* bytes = reinterpret_cast<const char*>(points);
    const std::size_t size = std::size_t(count) * sizeof(StockMinutePoint);
    // The comparison covers whole records, so a changed price in the last minute or a changed name
    // also counts as new, even with the same number of points.
    if (m_drawnPoints.size() == size && std::memcmp(m_drawnPoints.data(), bytes, size) == 0)
        return;
    m_drawnPoints.assign(bytes, bytes + size);
    QVector<double> x;
    QVector<double> price;
    QVector<double> volume;
    x.reserve(count);
    price.reserve(count);
    volume.reserve(count);
    std::int64_t previousTotal = 0;
    for (int i = 0; i < count; ++i) {
        const StockMinutePoint& point = points[i];
        x.append(minuteIndex(point.time));
        // Prices come in ten-thousandths: 123400 is 12.34.
        price.append(point.latest / 10000.0);
        // The records hold running totals, so totals of 1000 and 1500 give bars of 1000 and 500. A
        // total lower than the one before gives an empty bar instead of a negative one.
        volume.append(double(qMax<std::int64_t>(0, point.totalVolume - previousTotal)));
        previousTotal = point.totalVolume;
    }
    const StockMinutePoint& last = points[count - 1];
    m_lastPrice = last.latest / 10000.0;
    m_prevClose = last.prevClose / 10000.0;
    // strnlen stops at the field's end, so a name that fills it without a terminator is not read
    // past.
    m_name = win32::fromGbk(last.name, int(strnlen(last.name, sizeof(last.name))));

    // The final argument tells QCustomPlot that the keys are already sorted, which relies on the
    // records coming in time order.
    m_priceLine->setData(x, price, true);
    m_volumeBars->setData(x, volume, true);
    m_closeLine->setData({0.0, double(kSessionMinutes)}, {m_prevClose, m_prevClose}, true);
    // the price axis is kept symmetric about the previous close, as traders read it
    double spread = 0.01;
    // Starting from 0.01 keeps the range open when the prices all equal the previous close. With a
    // close of 10.00 and prices from 9.80 to 10.50 the spread is 0.50 and the axis runs from 9.45
    // to 10.55.
    for (double p : price)
        spread = qMax(spread, qAbs(p - m_prevClose));
    m_priceLine->valueAxis()->setRange(m_prevClose - spread * 1.1, m_prevClose + spread * 1.1);
    m_volumeBars->rescaleValueAxis(false, true);
    // Bars are compared by height, so the axis starts at zero whatever the rescale chose.
    m_volumeBars->valueAxis()->setRangeLower(0);
    showEmptyAxes(false);
    m_header->setText(headerText());
    // rises in red, falls in green, as everywhere in the terminal
    const QString colour = m_lastPrice > m_prevClose ? "rgb(255,0,30)"
        : m_lastPrice < m_prevClose                  ? "rgb(0,128,0)"
                                                     : "rgb(30,30,30)";
    const QString sheet = QString("font: 13px \"黑体\"; color: %1;").arg(colour);
    // Setting a style sheet makes Qt restyle the label, so an unchanged colour skips it.
    if (m_header->styleSheet() != sheet)
        m_header->setStyleSheet(sheet);
    replotWhenSeen();
}

void CMarketAnalysisChart::replotWhenSeen()
{
    // a chart on a tab behind another is drawn when it shows, with what it holds by then
    m_replotWhenShown = !isVisible();
    if (!m_replotWhenShown)
        m_plot->replot();
}

void CMarketAnalysisChart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_replotWhenShown) {
        m_replotWhenShown = false;
        m_plot->replot();
    }
}

void CMarketAnalysisChart::showEmptyAxes(bool empty)
{
    m_priceLine->valueAxis()->setTickLabels(!empty);
    m_volumeBars->valueAxis()->setTickLabels(!empty);
    m_emptyHint->setVisible(empty);
    if (empty)
        m_emptyHint->setText(m_code.isEmpty() ? QStringLiteral("输入证券代码后显示分时走势")
                                              : QStringLiteral("等待 %1 的分时数据").arg(m_code));
}

void CMarketAnalysisChart::clearSeries()
{
    m_lastPrice = 0;
    m_prevClose = 0;
    m_priceLine->data()->clear();
    m_closeLine->data()->clear();
    m_volumeBars->data()->clear();
    // If the old bytes stayed, an identical block arriving next would count as already drawn and
    // leave the chart empty.
    m_drawnPoints.clear();
    showEmptyAxes(true);
    m_header->setText(headerText());
    replotWhenSeen();
}

int CMarketAnalysisChart::pointCount() const
{
    return m_priceLine->dataCount();
}

QString CMarketAnalysisChart::headerText() const
{
    if (m_code.isEmpty())
        return QStringLiteral("走势图");
    QString text = m_code + "  " + m_name;
    if (m_lastPrice > 0) {
        text += QStringLiteral("  最新 ") + priceText(m_lastPrice);
        // Guards the division below. A last price of 10.50 over a close of 10.00 gives +0.50 and
        // +5.00%; a fall brings its own minus sign from the number.
        if (m_prevClose > 0) {
            const double change = m_lastPrice - m_prevClose;
            text += QStringLiteral("  涨跌 ") + (change > 0 ? "+" : "") + priceText(change) + "  "
                + (change > 0 ? "+" : "") + QString::number(change / m_prevClose * 100, 'f', 2) + "%";
        }
    }
    return text;
}
