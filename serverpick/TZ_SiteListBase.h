#pragma once

#include "platform/win32/Win32Types.h"
#include <QList>
#include <QWidget>
#include <mutex>
#include <vector>

class QPushButton;
class QStandardItemModel;
class QTableView;

// Kinds of the rows of the site list table.
constexpr int SITE_LIST_TRADE = 100;
constexpr int SITE_LIST_MARKET = 101;
constexpr int SITE_LIST_MANAGEMENT = 102;

// One row of the site list table.
struct SiteListRow
{
    int kind;          // SITE_LIST_TRADE, _MARKET or _MANAGEMENT
    int typeCode;      // account type of a trade site, market type of a market site
    char name[128];    // GBK
    int delay;         // ms
    int rating;
    int current;       // 1: the site the client is connected to
};
static_assert(sizeof(SiteListRow) == 148);

// Speed-test results as a table (business, site name, delay, state, current connection)
// with link, speed test, modify, add and delete buttons beside it. A base class: the
// button handlers do nothing here, for a subclass to fill in.
class TZ_SiteListBase : public QWidget
{
    Q_OBJECT

public:
    explicit TZ_SiteListBase(QWidget* parent = nullptr);
    ~TZ_SiteListBase() override;

    virtual void buildTable();
    // Shows count speed records (540 bytes each for kind 100, 476 for kind 101).
    void setSiteList(const char* records, int count, int kind, bool keep);

    QTableView* tableView() const { return m_view; }
    QStandardItemModel* model() const { return m_model; }

public slots:
    virtual void clickLink();
    virtual void clickSpeed();
    virtual void clickModify();
    virtual void clickAdd();
    virtual void clickDelete();

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    QPushButton* makeButton(const char* image, int y);
    void storeViewState();
    void restoreViewState();
    void applyStyleSheet();

    QTableView* m_view = nullptr;
    QStandardItemModel* m_model = nullptr;
    bool m_rebuild = false;
    std::vector<SiteListRow> m_rows;
    HWND m_window = 0;
    std::mutex m_tradeLock;
    std::vector<char> m_tradeRecords;    // last trade speed records handed in, 540 bytes each
    int m_tradeCount = 0;
    std::mutex m_marketLock;
    std::vector<char> m_marketRecords;   // last market speed records, 476 bytes each
    int m_marketCount = 0;
    QList<int> m_columnWidths;
    int m_selectedRow = -1;
};
