/*
 * Reads the trade settings from an ini file and holds them for the process as one shared object
 * behind a mutex. load() starts from the built-in defaults, lets each valid entry of the file
 * replace its own default, and stores the finished set under the lock in one step. Hot key texts
 * pass through makeHotKey, which builds the fixed-size records, and fee groups pass through
 * readFees. The getters return copies, so a caller's values stay as they were when a later load()
 * replaces the stored ones.
 */
#include "platform/prefstore/CTradeSettings.h"

#include "platform/tracelib/Log4zManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/ModuleFile.h"
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QSettings>
#include <QString>
#include <cstdio>
#include <cstring>

namespace {

// The ids the trading modules know, with the keys shipped in the default settings file.
struct KnownKey
{
    int id;
    // Doubles as the key name inside the HotKey group of the file: "Buy" is looked up as
    // "HotKey/Buy".
    const char* section;
    const char* defaultKey;
};
const KnownKey kKnownKeys[] = {
    {1101, "Buy", "F1"},
    {1102, "Sell", "F2"},
    {1109, "EtfCreate", "F3"},
    {1110, "EtfRedeem", "F4"},
};

// Goes to the diagnostic log of the main logger (level 3, a warning).
void settingsLog(const std::string& text)
{
    auto& logs = zsummer::log4z::ILog4zManager::getRef();
    // Looked up on the first call and kept for later ones.
    static const zsummer::log4z::LoggerId logger = logs.findLogger("main");
    const std::string line = "交易设置: " + text;
    if (logs.prePushLog(logger, 3))
        logs.pushLog(logger, 3, line.c_str(), "prefstore", __LINE__);
}

// p0 .. p12 of one market, as the shipped settings file carries them: commissions 0.25 per
// mille, stamp duty 0.5 per mille on sells, transfer fee 0.01 per mille, creation and
// redemption 0.5 yuan per 1000 ETF shares.
constexpr double kDefaultFees[TRADESET_FEE_VALUES] = {0.25, 5.0, 0.25, 0.0, 0.5, 0.25, 0.25,
                                                      0.01, 0.01, 0.5, 0.5, 0.0, 0.0};

// Reads the p0 .. p12 keys of one group over the values given; a value that is not a
// number of 0 or more keeps the one given, with a log line.
void readFees(QSettings& ini, const char* group, double (&values)[TRADESET_FEE_VALUES])
{
    for (int i = 0; i < TRADESET_FEE_VALUES; ++i) {
        // The group and index form the ini path, e.g. "FeeSH" and 4 give "FeeSH/p4".
        const QString key = QStringLiteral("%1/p%2").arg(QLatin1String(group)).arg(i);
        const QVariant value = ini.value(key);
        if (!value.isValid())
            continue;
        bool number = false;
        const double read = value.toString().trimmed().toDouble(&number);
        if (number && read >= 0 && read < 1e9)
            values[i] = read;
        else
            settingsLog(key.toStdString() + "=" + value.toString().toStdString() + " is not a fee, "
                        + std::to_string(values[i]) + " kept");
    }
}

// Builds the path from the folder of the running program, so the working directory matters only
// when the module name cannot be read and "." stands in.
std::string defaultFile()
{
    char path[4096] = {};
    // One byte less than the buffer is offered, and the buffer starts zeroed, so the path stays
    // terminated.
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path - 1);
    const QString folder = n ? QFileInfo(QString::fromLocal8Bit(path, static_cast<int>(n))).absolutePath()
                             : QStringLiteral(".");
    return (folder + QStringLiteral("/config/TradeSet.ini")).toStdString();
}

// A key text ("F1", "Ctrl+B") as a record; false when Qt does not know the key.
bool makeHotKey(int id, const QString& text, TZ_struHotKey& out)
{
    const QKeySequence sequence = QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
    // The count is checked before the first key is looked at. A chord list such as "Ctrl+K,
    // Ctrl+B" counts 2 and is refused, because a record has room for one key.
    if (text.trimmed().isEmpty() || sequence.count() != 1 || sequence[0] == Qt::Key_unknown)
        return false;
    // Clears the reserved bytes and the tail of the name, so the whole record can be copied out
    // bytewise with defined contents.
    std::memset(&out, 0, sizeof out);
    out.id = id;
    // Modifiers and key share one number: "Ctrl+S" gives the Ctrl bit combined with the S key.
    out.key = static_cast<int>(sequence[0]);
    const std::string name = win32::utf8ToGbk(sequence.toString(QKeySequence::NativeText).toStdString());
    // Copies at most 35 bytes; the 36th stays zero from the memset and ends the name.
    std::strncpy(out.name, name.c_str(), sizeof out.name - 1);
    return true;
}

} // namespace

CTradeSettings& CTradeSettings::instance()
{
    // Never deleted, so code that runs during program exit can still use it.
    static CTradeSettings* settings = new CTradeSettings;
    return *settings;
}

std::vector<TZ_struHotKey> CTradeSettings::defaultHotKeys()
{
    std::vector<TZ_struHotKey> keys;
    for (const KnownKey& known : kKnownKeys) {
        TZ_struHotKey key;
        if (makeHotKey(known.id, QString::fromLatin1(known.defaultKey), key))
            keys.push_back(key);
    }
    return keys;
}

TradeSetFeeBlock CTradeSettings::defaultFees()
{
    TradeSetFeeBlock fees;
    std::memcpy(fees.shanghai, kDefaultFees, sizeof fees.shanghai);
    std::memcpy(fees.shenzhen, kDefaultFees, sizeof fees.shenzhen);
    return fees;
}

void CTradeSettings::setFile(const std::string& path)
{
    // Only the path changes here; the values in use stay until load() runs.
    std::lock_guard<std::mutex> lock(m_lock);
    m_file = path;
}

std::string CTradeSettings::file() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // An empty path selects the default file, so setFile("") undoes an earlier choice.
    return m_file.empty() ? defaultFile() : m_file;
}

bool CTradeSettings::load()
{
    // file() takes m_lock itself and the mutex is not recursive, so the lock must not be held at
    // this point.
    const std::string path = file();
    // Starting from defaults rather than the current values means an entry deleted from the file
    // falls back to its default on the next load.
    std::vector<TZ_struHotKey> keys = defaultHotKeys();
    int amount = TRADESET_DEFAULT_MAX_ENTRUST_AMOUNT;
    TradeSetPriceBlock priceCheck{};
    TradeSetFeeBlock fees = defaultFees();
    bool ok = true;
    if (!QFile::exists(QString::fromStdString(path))) {
        settingsLog("no settings file " + path + ", the default hot keys and order quantity apply");
        ok = false;
    } else {
        QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
        if (ini.status() != QSettings::NoError) {
            settingsLog("settings file " + path + " is broken, the defaults apply");
            ok = false;
        } else {
            for (TZ_struHotKey& key : keys) {
                // Matched by id rather than by position, since defaultHotKeys() leaves out an
                // entry whose key text does not parse.
                for (const KnownKey& known : kKnownKeys) {
                    if (known.id != key.id)
                        continue;
                    const QString text = ini.value(QStringLiteral("HotKey/%1").arg(known.section)).toString();
                    // A missing entry and an empty one look the same here, and both keep the
                    // default without a log line.
                    if (text.isEmpty())
                        continue;
                    TZ_struHotKey read;
                    if (makeHotKey(known.id, text, read))
                        key = read;
                    else
                        settingsLog("hot key " + std::string(known.section) + "=" + text.toStdString()
                                    + " is not a key, " + known.defaultKey + " kept");
                }
            }
            const QVariant value = ini.value(QStringLiteral("Param/MaxEntrustAmount"));
            if (value.isValid()) {
                bool number = false;
                const int read = value.toString().trimmed().toInt(&number);
                // toInt also clears the flag for text outside the int range, so "3000000000" keeps
                // the default just as "0" and "-5" do.
                if (number && read > 0)
                    amount = read;
                else
                    settingsLog("MaxEntrustAmount=" + value.toString().toStdString() + " is not a positive number, "
                                + std::to_string(amount) + " kept");
            }
            const QVariant check = ini.value(QStringLiteral("Param/ValidPrice"));
            if (check.isValid()) {
                const QString text = check.toString().trimmed();
                if (text == QLatin1String("0") || text == QLatin1String("1"))
                    priceCheck.validPrice = text == QLatin1String("1") ? 1 : 0;
                else
                    settingsLog("ValidPrice=" + text.toStdString() + " is neither 0 nor 1, 0 kept");
            }
            readFees(ini, "FeeSH", fees.shanghai);
            readFees(ini, "FeeSZ", fees.shenzhen);
        }
    }
    // Taken only after all file reading is done: readers never wait for the disk, and each getter
    // sees either the old or the new value, never a half-read one.
    std::lock_guard<std::mutex> lock(m_lock);
    m_hotKeys = keys;
    m_maxEntrustAmount = amount;
    m_priceCheck = priceCheck;
    m_fees = fees;
    return ok;
}

std::vector<TZ_struHotKey> CTradeSettings::hotKeys() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_hotKeys;
}

int CTradeSettings::maxEntrustAmount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_maxEntrustAmount;
}

TradeSetPriceBlock CTradeSettings::priceCheck() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_priceCheck;
}

TradeSetFeeBlock CTradeSettings::fees() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fees;
}
