/*
 * Hosts the samples tab and the position tabs, and decides which of them hear about a selection, a
 * refresh or a deletion. setPosition interprets the mode in lParam and passes the id to the
 * position tabs through feedPositionTabs. m_currentId remembers the last activated record, and
 * onPositionDeleted compares against it to decide whether the tabs must be emptied. The tabs are
 * created once in the constructor, in the order of the Tab enum, which the lookups by index rely
 * on.
 */
#include "spreadbook/shell/TZWnd_QueryTable.h"

#include "platform/portfoliostore/CompositionRecords.h"
#include "spreadbook/tabs/TZ_QryBasketInfo.h"
#include "spreadbook/tabs/TZ_QryBusiness.h"
#include "spreadbook/tabs/TZ_QryCancel.h"
#include "spreadbook/tabs/TZ_QryEntrust.h"
#include "spreadbook/tabs/TZ_QryHold.h"
#include "spreadbook/tabs/TZ_QryLog.h"
#include "spreadbook/tabs/TZ_QryPosInfo.h"
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstring>

namespace comb {

namespace {

// Read only while a TZWnd_QueryTable is being constructed, so a maker must be set before that;
// existing tabs are not replaced.
CombTabMaker g_tabMaker;

CombQueryTab* makeTab(int index, QWidget* parent)
{
    // A maker may decline an index by returning null or a widget of another type; the built-in tab
    // is then used.
    if (g_tabMaker) {
        if (auto* made = dynamic_cast<CombQueryTab*>(g_tabMaker(index, parent)))
            return made;
    }
    switch (index) {
    case TZWnd_QueryTable::Samples: return new TZ_QryBasketInfo(parent);
    case TZWnd_QueryTable::Summary: return new TZ_QryPosInfo(parent);
    case TZWnd_QueryTable::Cancellable: return new TZ_QryCancel(parent);
    case TZWnd_QueryTable::Fills: return new TZ_QryBusiness(parent);
    case TZWnd_QueryTable::Orders: return new TZ_QryEntrust(parent);
    case TZWnd_QueryTable::Holdings: return new TZ_QryHold(parent);
    default: return new TZ_QryLog(parent);
    }
}

// feeding order of the position tabs
const int kPositionTabs[] = {TZWnd_QueryTable::Summary, TZWnd_QueryTable::Cancellable, TZWnd_QueryTable::Fills,
                             TZWnd_QueryTable::Orders,  TZWnd_QueryTable::Holdings,    TZWnd_QueryTable::Log};

} // namespace

void TZWnd_QueryTable::setTabMaker(CombTabMaker maker)
{
    g_tabMaker = std::move(maker);
}

TZWnd_QueryTable::TZWnd_QueryTable(QWidget* parent) : QWidget(parent), m_tabs(new QTabWidget(this))
{
    resize(817, 343);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs->setObjectName("tabWidget");
    layout->addWidget(m_tabs);
    // Both arrays are indexed by Tab, so a change to the enum's order or length must be repeated
    // here.
    static const char* const names[] = {"tabBasketInfo", "tabPosInfo",  "tabCancelQry", "tabBusinessQry",
                                        "tabEntrustQry", "tabHoldQry", "tabLogQry"};
    static const char* const texts[] = {"样本信息", "头寸汇总", "可撤单", "成交", "委托", "持仓", "日志"};
    for (int i = 0; i < TabCount; ++i) {
        CombQueryTab* tab = makeTab(i, m_tabs);
        tab->setObjectName(names[i]);
        m_tabs->addTab(tab, QString::fromUtf8(texts[i]));
    }
    m_tabs->setCurrentIndex(0);
    setAttribute(Qt::WA_StyledBackground);
}

CombQueryTab* TZWnd_QueryTable::tab(int index) const
{
    // The static cast holds because the constructor adds nothing but CombQueryTab objects. An
    // index out of range gives null.
    return static_cast<CombQueryTab*>(m_tabs->widget(index));
}

void TZWnd_QueryTable::feedPositionTabs(const char* positionId)
{
    for (int index : kPositionTabs)
        tab(index)->setPosition(positionId);
}

void TZWnd_QueryTable::setPosition(WPARAM wParam, LPARAM lParam)
{
    // Here wParam is the address of a whole record, copied before use.
    if (lParam == 3) {
        ArbPositionRecord record;
        std::memcpy(&record, reinterpret_cast<const void*>(wParam), sizeof record);
        // Clearing comes before the id check, so a record without an id leaves no current
        // position, while the tabs keep what they show.
        std::memset(m_currentId, 0, sizeof m_currentId);
        if (record.id[0] == '\0')
            return;
        // The buffer was just zeroed and is longer than 31, so the copy is always terminated.
        std::strncpy(m_currentId, record.id, 31);
        m_tabs->setCurrentIndex(Summary);
        // the record's first field is its id; the tabs copy what they need of it
        feedPositionTabs(record.id);
        return;
    }
    if (lParam == 4) {
        showSamples({});
        return;
    }
    // Mode 0 feeds the tabs without changing the one in front. A null wParam reaches them as no
    // position.
    if (lParam != 0)
        m_tabs->setCurrentIndex(Summary);
    feedPositionTabs(reinterpret_cast<const char*>(wParam));
}

void TZWnd_QueryTable::refreshCurrentTab()
{
    CombQueryTab* current = tab(m_tabs->currentIndex());
    // A tab that is current but not on screen, for instance because the window is hidden, is not
    // refreshed.
    if (current && current->isVisible())
        current->refreshOnRequest();
}

void TZWnd_QueryTable::onPositionDeleted(WPARAM all, LPARAM positionId)
{
    const char* id = reinterpret_cast<const char*>(positionId);
    if (all != 0) {
        // Summary and Holdings have their own handling of a deletion and are told in both cases;
        // the samples do not depend on a position and are left alone.
        tab(Summary)->onPositionDeleted(true, nullptr);
        for (int index : {Cancellable, Fills, Orders, Holdings, Log})
            tab(index)->setPosition(nullptr);
        tab(Holdings)->onPositionDeleted(true, nullptr);
        return;
    }
    tab(Summary)->onPositionDeleted(false, id);
    // With "A1" activated, deleting "B2" leaves these tabs as they are; deleting "A1" empties
    // them.
    if (id && std::strncmp(id, m_currentId, sizeof m_currentId) == 0) {
        for (int index : {Cancellable, Fills, Orders, Holdings, Log})
            tab(index)->setPosition(nullptr);
    }
    tab(Holdings)->onPositionDeleted(false, id);
}

void TZWnd_QueryTable::showSamples(const std::vector<BasketItemRecord>& items)
{
    tab(Samples)->setSamples(items);
}

} // namespace comb
