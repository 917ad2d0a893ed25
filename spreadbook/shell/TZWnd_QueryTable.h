#pragma once

#include "platform/win32/Win32Types.h"
#include "spreadbook/common/CombRecords.h"
#include "spreadbook/shell/CombTabMaker.h"
#include <QWidget>
#include <vector>

class QTabWidget;

namespace comb {

class CombQueryTab;

// The query area: the samples tab and the six tabs of one position.
class TZWnd_QueryTable : public QWidget
{
public:
    enum Tab { Samples, Summary, Cancellable, Fills, Orders, Holdings, Log, TabCount };

    explicit TZWnd_QueryTable(QWidget* parent = nullptr);

    // wParam: a position id text (or a whole ArbPositionRecord in mode 3), lParam the mode:
    // 3 activate a record, 4 empty the samples, else feed the position tabs (non-zero also
    // brings the summary to the front).
    void setPosition(WPARAM wParam, LPARAM lParam);
    void refreshCurrentTab();
    void onPositionDeleted(WPARAM all, LPARAM positionId);
    void showSamples(const std::vector<BasketItemRecord>& items);

    QTabWidget* tabWidget() const { return m_tabs; }
    CombQueryTab* tab(int index) const;
    const char* currentPositionId() const { return m_currentId; }

    static void setTabMaker(CombTabMaker maker);

private:
    void feedPositionTabs(const char* positionId);

    QTabWidget* m_tabs;
    char m_currentId[64] = {};   // at most 31 characters
};

} // namespace comb
