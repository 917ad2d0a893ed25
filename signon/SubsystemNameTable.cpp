#include "signon/SubsystemNameTable.h"

// Built when the library loads, so that the table is complete before any dialog reads it.
namespace {
struct BuildAtLoad
{
    BuildAtLoad() { SubsystemNameTable::instance(); }
} buildAtLoad;
}

SubsystemNameTable& SubsystemNameTable::instance()
{
    static SubsystemNameTable table;
    return table;
}

// The names are those of the installation's site list (TradingCenter of each trade site).
SubsystemNameTable::SubsystemNameTable()
{
    const struct { const char* code; const char* name; } rows[] = {
        {"ZA1", "子系统1"}, {"ZA2", "子系统2"}, {"ZA3", "子系统3"}, {"ZA4", "子系统4"},
        {"ZA5", "子系统5"}, {"ZA6", "子系统6"}, {"ZA7", "子系统7"}, {"ZA8", "子系统8"},
        {"Z21", "子系统两融"}, {"Z31", "子系统期货"}, {"Z41", "子系统期权"},
    };
    for (const auto& row : rows)
        m_names.insert(QString::fromLatin1(row.code), QString::fromUtf8(row.name));
}

bool SubsystemNameTable::contains(const QString& code) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_names.contains(code);
}

QString SubsystemNameTable::nameOf(const QString& code)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_names[code];
}

int SubsystemNameTable::size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_names.size();
}
