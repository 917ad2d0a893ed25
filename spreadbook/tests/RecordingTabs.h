/*
 * Provides query and trade tabs that do nothing but write the calls they receive into one log, so
 * a test can check which tabs were called, with what and in which order across both areas.
 * Creating a RecordingTabs installs the makers for both areas. It must outlive the tabs they
 * build, because these keep a reference to its log.
 */
#pragma once

#include "spreadbook/shell/TZWnd_QueryTable.h"
#include "spreadbook/shell/TZWnd_TradeTable.h"
#include "spreadbook/tabs/CombQueryTab.h"
#include "spreadbook/tabs/CombTradeTab.h"
#include <QString>
#include <QStringList>

namespace combtest {

// Tabs that write every call of the shell into one shared log, "<tab>.<call>(<args>)".
struct CallLog
{
    QStringList calls;
    // Returns the calls so far and empties the log, so the next take shows only what came after.
    QStringList take()
    {
        QStringList taken = calls;
        calls.clear();
        return taken;
    }
};

// Writes a null pointer as a word, since it would otherwise look like an empty id in the log.
inline QString text(const char* value)
{
    return value ? QString::fromLatin1(value) : QStringLiteral("null");
}

class RecordingQueryTab : public comb::CombQueryTab
{
public:
    RecordingQueryTab(const QString& name, CallLog& log, QWidget* parent) : CombQueryTab(parent), m_name(name), m_log(log) {}
    void setPosition(const char* id) override { m_log.calls << m_name + ".setPosition(" + text(id) + ")"; }
    void refresh() override { m_log.calls << m_name + ".refresh()"; }
    void onPositionDeleted(bool all, const char* id) override
    {
        // With all set the id is left out, whatever was passed.
        m_log.calls << m_name + ".deleted(" + (all ? "all" : text(id)) + ")";
    }
    void setSamples(const std::vector<comb::BasketItemRecord>& items) override
    {
        QStringList codes;
        for (const auto& item : items)
            codes << QString::fromLatin1(item.code);
        m_log.calls << m_name + ".setSamples(" + codes.join(',') + ")";
    }

private:
    QString m_name;
    CallLog& m_log;
};

class RecordingTradeTab : public comb::CombTradeTab
{
public:
    RecordingTradeTab(const QString& name, CallLog& log, QWidget* parent) : CombTradeTab(parent), m_name(name), m_log(log) {}
    void activatePosition(const ArbPositionRecord& record) override
    {
        m_log.calls << m_name + ".activate(" + text(record.id) + ")";
    }
    void onSampleToggled(const char* code, bool notTraded) override
    {
        m_log.calls << m_name + ".toggled(" + text(code) + "," + QString::number(notTraded) + ")";
    }
    void onBasketsChanged() override { m_log.calls << m_name + ".basketsChanged()"; }
    void onPositionDeleted(bool all, const char* id) override
    {
        m_log.calls << m_name + ".deleted(" + (all ? "all" : text(id)) + ")";
    }

private:
    QString m_name;
    CallLog& m_log;
};

// Installs recording tabs in both areas while it lives.
class RecordingTabs
{
public:
    RecordingTabs()
    {
        // Position in the list equals the tab index, so an index from 0 to 6 is expected here and
        // 0 to 2 below.
        static const char* const queryNames[] = {"samples", "summary", "cancel", "fills", "orders", "holdings", "log"};
        static const char* const tradeNames[] = {"basket", "adjust", "single"};
        comb::TZWnd_QueryTable::setTabMaker([this](int index, QWidget* parent) -> QWidget* {
            return new RecordingQueryTab(queryNames[index], log, parent);
        });
        comb::TZWnd_TradeTable::setTabMaker([this](int index, QWidget* parent) -> QWidget* {
            return new RecordingTradeTab(tradeNames[index], log, parent);
        });
    }
    ~RecordingTabs()
    {
        // The makers hold a pointer to this object and must not survive it.
        comb::TZWnd_QueryTable::setTabMaker({});
        comb::TZWnd_TradeTable::setTabMaker({});
    }
    CallLog log;
};

} // namespace combtest
