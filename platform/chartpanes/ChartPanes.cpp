/*
 * Offers the intraday chart widget as plain functions working on an opaque handle. Creation stores
 * the widget's window handle in the caller's pointer, and the later calls turn it back into the
 * widget through chartOf, returning -1 when that finds no chart. The parent widget owns the chart,
 * which ends with it or earlier through CloseMarketAnslysis.
 */
#include "platform/chartpanes/ChartPanes.h"

#include "platform/chartpanes/CMarketAnalysisChart.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QWidget>
#include <cstdint>

namespace {

// The chart handle is the chart widget's window handle, so a handle whose chart went with
// its parent is found dead instead of being followed.
CMarketAnalysisChart* chartOf(void* handle)
{
    if (!handle)
        return nullptr;
    const auto hwnd = static_cast<HWND>(reinterpret_cast<std::uintptr_t>(handle));
    // The cast also turns down a live handle that belongs to some other kind of widget.
    return qobject_cast<CMarketAnalysisChart*>(win32::objectOf(hwnd));
}

QRect geometryOf(const RECT& rect)
{
    // QRect built from two points includes both: left 5 and right 304 make a width of 300.
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right, rect.bottom));
}

} // namespace

int CreateMarketAnslysis(void*& chart, const char*, const char* title, DWORD style, RECT rect, HWND parent, int)
{
    auto* parentWidget = qobject_cast<QWidget*>(win32::objectOf(parent));
    if (!parentWidget) {
        chart = nullptr;
        return -1;
    }
    auto* created = new CMarketAnalysisChart(parentWidget);
    created->setWindowTitle(QString::fromUtf8(title ? title : ""));
    created->setGeometry(geometryOf(rect));
    constexpr DWORD WS_VISIBLE = 0x10000000;
    // A style of 0x56000000 contains this bit.
    if (style & WS_VISIBLE)
        created->show();
    chart = reinterpret_cast<void*>(static_cast<std::uintptr_t>(win32::handleOf(created)));
    return 0;
}

int SetMarketAnslysisSelfDefKey(void* chart, HWND window, int virtualKey, UINT message)
{
    CMarketAnalysisChart* target = chartOf(chart);
    if (!target)
        return -1;
    target->bindKey(virtualKey, window, message);
    return 0;
}

int SetMarketAnslysisSize(void* chart, RECT rect)
{
    CMarketAnalysisChart* target = chartOf(chart);
    if (!target)
        return -1;
    target->setGeometry(geometryOf(rect));
    return 0;
}

int SetMarketAnslysisStockCode(void* chart, int market, const char* code)
{
    CMarketAnalysisChart* target = chartOf(chart);
    if (!target || !code)
        return -1;
    target->showCode(market, win32::fromGbk(code));
    return 0;
}

int CloseMarketAnslysis(void* chart)
{
    CMarketAnalysisChart* target = chartOf(chart);
    if (!target)
        return -1;
    // Deleting the widget also takes it out of its parent's children, so the parent will not
    // delete it a second time.
    delete target;
    return 0;
}
