#pragma once

#include "platform/win32/Win32Types.h"
#include <QWidget>

class QSplitter;

// The top of the main window's splitter: hosts the chart window of chartpanes, keeps it at
// the widget's geometry and shows the code the entry dialogs work on. F12 pressed in the
// chart toggles the trade area of the main window this view belongs to.
class TZ_QMarketView : public QWidget
{
    Q_OBJECT

public:
    explicit TZ_QMarketView(QSplitter* parent);
    ~TZ_QMarketView() override;

    void*& chartHandle() { return m_chart; }
    // The RECT of the current geometry, right and bottom inclusive.
    RECT geometryRect() const;

public slots:
    // Connected to the entry dialogs' MarketAnslysisSignal.
    void showStockCode(int nMarketType, const char* pStockCode);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void* m_chart = nullptr;
};
