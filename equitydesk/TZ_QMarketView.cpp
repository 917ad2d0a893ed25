#include "equitydesk/TZ_QMarketView.h"

#include "equitydesk/EquityDeskValues.h"
#include "platform/chartpanes/ChartPanes.h"
#include "platform/win32/WindowMessages.h"
#include <QCoreApplication>
#include <QSplitter>

namespace {

constexpr DWORD kChildVisibleStyle = 0x56000000;   // child, visible, clip siblings and children
constexpr int kChartControlId = 2015;
constexpr int kVirtualKeyF12 = 123;

} // namespace

TZ_QMarketView::TZ_QMarketView(QSplitter* parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName("TZ_QMarketView");
    resize(400, 300);
    setStyleSheet(QString());
    setWindowTitle(QCoreApplication::translate("TZ_QMarketView", "TZMarketView"));
    setAttribute(Qt::WA_DeleteOnClose);
    CreateMarketAnslysis(m_chart, nullptr, "走势图", kChildVisibleStyle, geometryRect(), win32::handleOf(this),
                         kChartControlId);
    // F12 in the chart goes to the main window this view is part of (the one being built
    // when the view is created inside its form)
    SetMarketAnslysisSelfDefKey(m_chart, equitydesk::mainWindowOf(this), kVirtualKeyF12,
                                equitydesk::WM_TOGGLE_TRADE_AREA);
    setFocusPolicy(Qt::StrongFocus);
}

TZ_QMarketView::~TZ_QMarketView()
{
    CloseMarketAnslysis(m_chart);
}

RECT TZ_QMarketView::geometryRect() const
{
    const QRect g = geometry();
    return RECT{g.left(), g.top(), g.left() + g.width() - 1, g.top() + g.height() - 1};
}

void TZ_QMarketView::showStockCode(int nMarketType, const char* pStockCode)
{
    SetMarketAnslysisStockCode(m_chart, nMarketType, pStockCode);
}

void TZ_QMarketView::resizeEvent(QResizeEvent* event)
{
    if (m_chart)
        SetMarketAnslysisSize(m_chart, geometryRect());
    QWidget::resizeEvent(event);
}
