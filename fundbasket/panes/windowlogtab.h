#pragma once

#include <QWidget>

class QTableWidget;
class QTimer;
class TradeOperate;

// The query area's log tab in its least form: the lines of the window's operation log, newest
// first, read from the trade worker every 2 s.
class WindowLogTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RefreshIntervalMs = 2000;

    explicit WindowLogTab(QWidget* parent = nullptr);
    ~WindowLogTab() override;

    void setTradeOperate(TradeOperate* tradeOperate);
    QTableWidget* table() const { return m_pTable; }

public slots:
    void refresh();

private:
    QTableWidget* m_pTable = nullptr;
    QTimer* m_pTimer = nullptr;
    TradeOperate* m_pTradeOperate = nullptr;
    int m_nShownLines = -1;
};
