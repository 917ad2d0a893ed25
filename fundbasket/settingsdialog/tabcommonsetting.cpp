/*
 * Shows two tables of securities with a tick column and turns the ticks back into a list.
 * loadCodes() copies the market lists and the three common lists from the store, and fillTable()
 * makes one row per record, ticked when its code is in the page's common list. Row i stands for
 * record i; collectTicked() relies on this when save() builds the new list.
 */
#include "fundbasket/settingsdialog/tabcommonsetting.h"

#include "fundbasket/workers/settings/configmanager.h"
#include "platform/win32/CodePage.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <cstring>

namespace {

// Filling, unticking and collecting share this column and must agree on it.
constexpr int TickColumn = 2;

QTableWidget* newTable(QWidget* parent, const char* name, const QString& marketTitle)
{
    auto* table = new QTableWidget(0, 3, parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels({marketTitle, QString(), QStringLiteral("常用")});
    return table;
}

bool sameCodeText(const STTZ_SecurityCode& a, const STTZ_SecurityCode& b)
{
    // Compares up to a null character or the end of the field, so a code that fills the field
    // needs no terminator. The names are not compared.
    return std::strncmp(a.code, b.code, sizeof a.code) == 0;
}

} // namespace

TabCommonSetting::TabCommonSetting(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabCommonSetting"));
    resize(546, 414);
    setWindowTitle(QStringLiteral("TabCommonSetting"));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pTableShen = newTable(this, "tableShen", QStringLiteral("深市"));
    m_pTableHu = newTable(this, "tableHu", QStringLiteral("沪市"));
    layout->addWidget(m_pTableShen);
    layout->addWidget(m_pTableHu);
}

TabCommonSetting::~TabCommonSetting() = default;

void TabCommonSetting::setCommonType(int commonType)
{
    // Set before loading, because loadCodes() uses the number to choose the list.
    m_nCommonType = commonType;
    loadCodes();
}

void TabCommonSetting::loadCodes()
{
    ConfigManager* store = ConfigManager::instance();
    // The page works on these copies, so rows and records stay matched until the next load.
    m_vShenCodes = store->szEtfCodes();
    m_vHuCodes = store->shEtfCodes();
    m_vCommon[0] = store->common1Codes();
    m_vCommon[1] = store->common2Codes();
    m_vCommon[2] = store->common3Codes();
    // With a number outside 0 to 2 the lists are copied but the tables keep their old rows.
    if (m_nCommonType < 0 || m_nCommonType > 2)
        return;
    const std::vector<STTZ_SecurityCode>& common = m_vCommon[m_nCommonType];
    fillTable(m_pTableShen, m_vShenCodes, common);
    fillTable(m_pTableHu, m_vHuCodes, common);
}

void TabCommonSetting::fillTable(QTableWidget* table, const std::vector<STTZ_SecurityCode>& records,
                                 const std::vector<STTZ_SecurityCode>& common)
{
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(21);
    table->setColumnWidth(0, 90);
    table->setColumnWidth(1, 100);
    table->setColumnWidth(TickColumn, 40);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    // On a second load this drops surplus rows, and setItem() below deletes the items it replaces.
    table->setRowCount(int(records.size()));
    for (int i = 0; i < int(records.size()); ++i) {
        const STTZ_SecurityCode& record = records[size_t(i)];
        auto* code = new QTableWidgetItem(win32::fromGbk(record.code, sizeof record.code));
        code->setTextAlignment(Qt::AlignCenter);
        table->setItem(i, 0, code);
        table->setItem(i, 1, new QTableWidgetItem(win32::fromGbk(record.name, sizeof record.name)));
        auto* tick = new QTableWidgetItem;
        // These flags replace the default ones: the cell can be ticked, but neither edited nor
        // selected.
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tick->setCheckState(Qt::Unchecked);
        for (const STTZ_SecurityCode& listed : common) {
            if (sameCodeText(record, listed)) {
                tick->setCheckState(Qt::Checked);
                break;
            }
        }
        table->setItem(i, TickColumn, tick);
    }
}

void TabCommonSetting::resetTables()
{
    uncheckAll(m_pTableShen);
    uncheckAll(m_pTableHu);
}

void TabCommonSetting::uncheckAll(QTableWidget* table)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (QTableWidgetItem* tick = table->item(row, TickColumn))
            tick->setCheckState(Qt::Unchecked);
    }
}

void TabCommonSetting::collectTicked(QTableWidget* table, const std::vector<STTZ_SecurityCode>& records,
                                     std::vector<STTZ_SecurityCode>& out)
{
    // Row numbers index the records, so the sizes must match. A table that was not filled, with 0
    // rows against 20 records, adds nothing.
    if (int(records.size()) != table->rowCount())
        return;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* tick = table->item(row, TickColumn);
        if (tick && tick->checkState() == Qt::Checked)
            out.push_back(records[size_t(row)]);
    }
}

void TabCommonSetting::save(int commonType)
{
    std::vector<STTZ_SecurityCode> codes;
    // Both lists must be empty for this branch. With no Shenzhen records and 2 of 5 Shanghai rows
    // ticked, the ticks count and the new list has 2 codes.
    if (m_vShenCodes.empty() && m_vHuCodes.empty()) {
        // the ETF lists have not arrived yet: the page showed nothing to choose from, so the
        // list stays as it was instead of being emptied
        if (commonType >= 0 && commonType <= 2)
            codes = m_vCommon[commonType];
        else
            codes = m_vCommon[2];
    } else {
        // Only rows can contribute: a common code without a row in either table is not in the new
        // list.
        collectTicked(m_pTableShen, m_vShenCodes, codes);
        collectTicked(m_pTableHu, m_vHuCodes, codes);
    }
    ConfigManager* store = ConfigManager::instance();
    // As above, a number other than 0 or 1 means the third list.
    if (commonType == 0)
        store->setCommon1Codes(codes);
    else if (commonType == 1)
        store->setCommon2Codes(codes);
    else
        store->setCommon3Codes(codes);
}
