#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <string>

// The deployment settings of the ETF module: the re-entry switch of "config/OEMSET.ini" and
// the price-validity switch of the trade settings. Its first load also opens the module's
// transaction with the combination position manager and creates the "etf" diagnostic logger,
// once per process.
class OemSetManager : public QObject
{
    Q_OBJECT

public:
    // The singleton, created on the first call from any thread; it reads
    // "<program folder>/config/OEMSET.ini".
    static OemSetManager* instance();

    OemSetManager() = default;
    ~OemSetManager() override;

    void load(const QString& iniPath);
    // Reads the price-validity switch again (after the trade settings changed).
    void reloadParams();

    // 1 turns the cancellable-orders tab's re-entry handling on; -1 when the file or key is missing.
    int reEntrust() const { return m_nReEntrust.load(); }
    // Non-zero: computed order prices go through the price check before ordering.
    std::uint8_t validPrice() const { return m_nValidPrice.load(); }
    // Module-wide, created by the first load in the process.
    static std::string etfTransactionId();
    static int etfLoggerId();

private:
    std::atomic<int> m_nReEntrust{-1};
    std::atomic<std::uint8_t> m_nValidPrice{0};
};
