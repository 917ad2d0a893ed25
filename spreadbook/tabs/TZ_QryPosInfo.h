#pragma once

#include "deskwidgets/record/TcColumnSetItem.h"
#include "platform/portfoliostore/CompositionRecords.h"
#include "spreadbook/tabs/CombQueryTab.h"
#include <QBasicTimer>
#include <QList>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class TcTableView;

namespace comb {

class TZ_QListView;

// The position summary tab ("头寸汇总"): the components of the current position, reloaded every
// second, with the repairs of a position that did not trade as planned: cancel the pending
// orders, place the missing ones, both, or close. The ETF module's position tabs are variants
// of this class: another key, a subset of the columns, their own message boxes and checks.
class TZ_QryPosInfo : public CombQueryTab
{
public:
    static constexpr int RefreshMs = 1000;

    // The position manager's calls the tab makes; the real ones unless replaced.
    struct StoreCalls
    {
        using List = std::function<bool(const std::string& key, const std::string& positionId, char** records,
                                        int* count)>;
        template <typename Item>
        using Send = std::function<bool(const std::string& key, const std::string& positionId,
                                        const std::string& comId, const std::vector<Item>& items)>;

        List combinations;
        List components;
        Send<ComCancelItem> cancel;
        Send<ComEntrustItem> repair;
        std::function<bool(const std::string& key, const std::string& positionId, const std::string& comId,
                           const std::vector<ComCancelItem>& items, const ComReEntrustParams& params)>
            reEntrust;
        Send<ComEntrustItem> close;

        static StoreCalls real();
    };

    // One component as the actions see it: a copy of its record and its tick.
    struct Component
    {
        ComTradeInfoRecord record;
        bool ticked;
    };

    // What an action says when it cannot go on or the position manager refuses it.
    struct ActionTexts
    {
        QString emptyPosition;
        QString nothingToDo;
        QString failure;
        QString noneTicked;
        int noneTickedWidth;
        QString nothingLeft = QString();   // an order action that had nothing left to send
    };

    explicit TZ_QryPosInfo(QWidget* parent = nullptr);
    ~TZ_QryPosInfo() override;

    // At most 63 bytes of the id; the combination id is looked up once here. Null or empty: none.
    void setPosition(const char* positionId) override;
    void onPositionDeleted(bool all, const char* positionId) override;
    // What the query area's refresh request and "刷新" do: reload, the ticks staying on their codes.
    void refreshOnRequest() override { reloadKeepingTicks(); }
    void reloadKeepingTicks();
    void refresh() override;
    void showTotals(double orderAmount, double filledAmount);

    virtual void cancelComponents();
    virtual void repairComponents();
    virtual void cancelAndRepair();
    virtual void closePosition();

    void setStoreCalls(StoreCalls calls) { m_calls = std::move(calls); }

    const char* positionId() const { return m_positionId; }
    const char* combinationId() const { return m_comId; }
    TcTableView* tableView() const { return m_view; }
    TZ_QListView* model() const { return m_model; }
    int refreshTimerId() const { return m_timer.timerId(); }

    // The full column set of the module; a variant picks its columns by title.
    static QList<TcColumnSetItem> componentColumns();
    static QList<TcColumnSetItem> componentColumns(const QStringList& titles);

protected:
    // A variant's key, columns and hidden column ("待平量" here, -1 for none).
    TZ_QryPosInfo(QWidget* parent, std::string key, const QList<TcColumnSetItem>& columns, int hiddenColumn);

    // Notices and questions of the module's message box; a variant shows its own.
    virtual void notify(const QString& text, int width = 250);
    virtual bool confirm(const QString& text, int width = 250);

    // The rows with their ticks, in row order; a position with its combination id.
    std::vector<Component> copyComponents() const;
    bool hasPosition() const;
    // The shared frame of the actions: a position with its combination and a copy of the
    // rows, else the action's notice and false.
    bool takeComponents(const ActionTexts& texts, std::vector<Component>& components);
    static bool anyTicked(const std::vector<Component>& components);
    static bool anyPending(const std::vector<Component>& components);
    // The components as the position manager has them now, ticked as the shown ones.
    std::vector<Component> freshComponents(const std::vector<Component>& shown) const;
    // Whether a ticked component has anything left to send: to open, or to close.
    static bool anyLeft(const std::vector<Component>& components, bool closing);
    // One cancel item per ticked component, in row order.
    static std::vector<ComCancelItem> cancelItems(const std::vector<Component>& components);
    // One order item per component, unticked ones flagged not traded; a close item carries the
    // other direction than the one its component entered with, in whatever phase it is.
    std::vector<ComEntrustItem> entrustItems(const std::vector<Component>& components, bool closing) const;
    ComReEntrustParams reEntrustParams() const;
    // The failure notice when the position manager refused.
    void report(bool accepted, const ActionTexts& texts);
    // The module's order of checks: rows, (a pending quantity), the question, a tick, the call.
    using CancelSend = std::function<bool(const std::vector<ComCancelItem>& items)>;
    void sendCancelItems(const ActionTexts& texts, const QString& question, int questionWidth, bool needsPending,
                         const CancelSend& send);
    void sendOrderItems(const ActionTexts& texts, const QString& question, bool closing,
                        const StoreCalls::Send<ComEntrustItem>& send);

    const std::string& key() const { return m_key; }
    const StoreCalls& storeCalls() const { return m_calls; }
    QMenu* contextMenu() const { return m_menu; }
    QPushButton* closeButton() const { return m_btnPosClose; }

    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void buildForm();
    void initTable(const QList<TcColumnSetItem>& columns, int hiddenColumn);
    void connectControls();

    const std::string m_key;
    StoreCalls m_calls;
    TcTableView* m_view = nullptr;
    TZ_QListView* m_model = nullptr;
    QMenu* m_menu = nullptr;
    QComboBox* m_cmbPriceType = nullptr;
    QComboBox* m_cmbFloatType = nullptr;
    QCheckBox* m_checkAll = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnCancelAdd = nullptr;
    QPushButton* m_btnPosClose = nullptr;
    QLabel* m_entrustTotal = nullptr;
    QLabel* m_businessTotal = nullptr;
    char m_positionId[64] = {};
    char m_comId[64] = {};          // at most 31 bytes used
    char* m_records = nullptr;      // the position manager's array, released before each query
    int m_count = 0;
    QBasicTimer m_timer;
    bool m_busy = false;
};

} // namespace comb
