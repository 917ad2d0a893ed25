#pragma once

#include <QHash>
#include <QString>
#include <mutex>

// The back-end subsystems by code, with the names that the trade sites carry as their
// trading centre. "ZA1" is the default subsystem, "Z21" that of credit accounts.
class SubsystemNameTable
{
public:
    static SubsystemNameTable& instance();

    bool contains(const QString& code) const;
    // The name of the code; an unlisted code gets an empty name and is added.
    QString nameOf(const QString& code);
    int size() const;

    static constexpr const char* defaultCode = "ZA1";
    static constexpr const char* creditCode = "Z21";

private:
    SubsystemNameTable();

    mutable std::mutex m_lock;
    QHash<QString, QString> m_names;
};
