/*
 * Keeps the module's settings in memory and in a versioned binary file, and the entrust numbers in
 * a day file for each account. Construction sets the defaults first and then lays over them what
 * the settings file holds; saveConfig writes that file whole. readConfigFileBytes and
 * configFileBytes must walk the same fields in the same order, because the bytes carry no field
 * names. Fee rates, settings, ETF code lists and entrust numbers have a mutex each, while the two
 * percent settings are atomics. Getters hand out copies, and setters that signal do so after
 * releasing their lock.
 */
#include "fundbasket/workers/settings/configmanager.h"

#include "fundbasket/common/constants.h"
#include "fundbasket/common/logcategories.h"
#include "fundbasket/common/promptbox.h"
#include "fundbasket/workers/settings/programfolder.h"
#include "fundbasket/workers/settings/settingsfilewriter.h"
#include "fundbasket/workers/settings/tradesetparams.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/tradehub/TradeHubRecords.h"
#include "platform/tradelink/TradeLinkRecords.h"
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// loadConfig refuses a file whose first four bytes hold another value, so a change of the field
// order or of a stored record's size needs a new number here.
constexpr std::int32_t FileVersion = 1;
constexpr int EntrustNoWidth = 24;
// The day file: its date (yyyymmdd), the count, then the counted entries.
constexpr qint64 EntrustFileCountAt = 4;
// Four bytes of date and four of count. With 24-byte entries a file of three numbers is 8 + 3 * 24
// = 80 bytes long.
constexpr qint64 EntrustFileHeadSize = 8;
const char* const EntrustFileName = "etfentrustno.data";

// The fee value p0 .. p12 that each kept rate of one market takes (p1 is not kept).
constexpr int FeeValueOfRate[12] = {0, 2, 3, 4, 5, 6, 9, 10, 11, 12, 7, 8};

// Indexed by switch number: 0, 2, 3, 5, 12 and 16 start on, the others off.
constexpr bool DefaultSwitches[ConfigManager::SwitchCount] = {
    true, false, true, true, false, true, false, false, false, false,
    false, false, true, false, false, false, true, false, false};

const std::vector<std::int32_t> DefaultBasketUnits = {1, 2, 3, 4, 5, 10};
const std::vector<std::int32_t> DefaultEtfUnits = {500, 400, 300, 250, 200, 150, 100, 80, 50, 30, 20, 10};

// The code text of a 24-byte code field, up to its first NUL.
QByteArray codeText(const char (&code)[24])
{
    // strnlen stops at the end of the field, so a code that fills all 24 bytes without a NUL is
    // still read within bounds.
    return QByteArray(code, static_cast<int>(strnlen(code, sizeof code)));
}

bool sameCode(const STTZ_SecurityCode& a, const STTZ_SecurityCode& b)
{
    // Bytes after the NUL and the other fields of the records do not count, so two records that
    // differ only there are duplicates in a common list.
    return codeText(a.code) == codeText(b.code);
}

// Today's UTC date as yyyymmdd.
std::int32_t todayUtc()
{
    const QDate today = QDateTime::currentDateTimeUtc().date();
    // 5 March 2024 gives 20240000 + 300 + 5 = 20240305. The value changes at midnight UTC, which
    // is 08:00 in China, not at local midnight.
    return today.year() * 10000 + today.month() * 100 + today.day();
}

// A reader over the bytes of a file: every read takes a whole field or nothing, so a field
// whose bytes are missing keeps the value it had.
class FieldReader
{
public:
    explicit FieldReader(const QByteArray& bytes) : m_bytes(bytes) {}
    bool read(void* field, int size)
    {
        // Comparing with the bytes left, rather than adding size to the position, cannot overflow.
        // A refused read leaves the position where it was, and m_cut stays set even if a later,
        // smaller field still fits.
        if (size < 0 || m_bytes.size() - m_at < size) {
            m_cut = true;
            return false;
        }
        // Copied rather than cast, because fields are not aligned: in the settings file the first
        // double starts at byte 4, right after the version.
        std::memcpy(field, m_bytes.constData() + m_at, static_cast<size_t>(size));
        m_at += size;
        return true;
    }
    // For an array argument T is the array type, so sizeof covers all of it: a char[24] entry is
    // read as 24 bytes, or not at all.
    template <typename T> bool read(T& field) { return read(&field, static_cast<int>(sizeof field)); }
    // A count field; 0 when it cannot be read.
    std::int32_t count()
    {
        std::int32_t value = 0;
        return read(value) ? value : 0;
    }
    // Stops at the end of the bytes without setting m_cut. The sum is made in 64 bits, since a
    // damaged count times four can exceed an int.
    void skip(qint64 size) { m_at = static_cast<int>(std::min<qint64>(m_bytes.size(), m_at + size)); }
    // Some field wanted more bytes than were left.
    bool cut() const { return m_cut; }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    // Only a reference: the byte array must outlive the reader and stay unchanged meanwhile.
    const QByteArray& m_bytes;
    int m_at = 0;
    bool m_cut = false;
};

// Writes the value's memory as it is, so T must be trivially copyable, and its size, padding and
// byte order become part of the file format.
template <typename T> void append(QByteArray& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), static_cast<int>(sizeof value));
}

// Reads a unit list: a count within the limit replaces the list (with the values the file
// still holds); any other count, or none, keeps it, and the values that a count above the
// limit announces are skipped. False when the list was not read whole.
bool readUnits(FieldReader& reader, std::vector<std::int32_t>& units, int limit)
{
    std::int32_t count = 0;
    if (!reader.read(count))
        return false;
    // As unsigned, a negative count becomes huge (-1 turns into 4294967295), so one comparison
    // refuses both negative and too large counts.
    if (static_cast<std::uint32_t>(count) > static_cast<std::uint32_t>(limit)) {
        qCWarning(logNormal) << "settings file: unit count" << count << "out of range, the list is kept";
        // Stepping over the announced values puts the reader at the next field, so the settings
        // after a refused list can still be read. A negative count announces nothing to step over.
        if (count > 0)
            reader.skip(qint64(count) * 4);
        return false;
    }
    units.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t unit = 0;
        if (!reader.read(unit))
            return false;
        units.push_back(unit);
    }
    return true;
}

// Bigger than any settings file: the common lists of every ETF.
constexpr qint64 MaxSettingsFileBytes = 16 * 1024 * 1024;

// One entry of the day file: the number's first 24 characters, zero-filled.
QByteArray entrustEntry(const QString& number)
{
    // Cutting to 24 first keeps the fill length from going negative: a 10-character number gets 14
    // zero bytes, a 30-character one gets none. The fixed width lets addEntrustNumber compute
    // where the next entry goes.
    QByteArray entry = number.toLatin1().left(EntrustNoWidth);
    entry.append(QByteArray(EntrustNoWidth - entry.size(), '\0'));
    return entry;
}

void appendUnits(QByteArray& bytes, const std::vector<std::int32_t>& units)
{
    append(bytes, static_cast<std::int32_t>(units.size()));
    for (std::int32_t unit : units)
        append(bytes, unit);
}

} // namespace

// The first call creates the store, and with it loads the settings; initialisation of a local
// static is thread-safe. The store is destroyed at process exit, and its destructor then saves.
ConfigManager* ConfigManager::instance()
{
    static ConfigManager store(runningProgramFolder());
    return &store;
}

ConfigManager::ConfigManager(const QString& programFolder, QObject* parent)
    : QObject(parent)
    , m_strProgramFolder(programFolder)
    , m_configFile(programFolder + SettingsFilePath)
{
    // Must come before loadConfig, which only overwrites the fields it can read: what a short file
    // lacks keeps the default set here.
    loadDefaults();
    loadConfig();
    qCDebug(logNormal) << "create ConfigManager";
}

ConfigManager::~ConfigManager()
{
    qCDebug(logNormal) << "delete ConfigManager";
    saveConfig();
}

QString ConfigManager::configFilePath() const
{
    return m_strProgramFolder + SettingsFilePath;
}

// Leaves the chase settings, the close-position settings and the common codes untouched. The
// signals go out after the lock is released; during construction nobody is connected to them yet.
void ConfigManager::loadDefaults()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
        std::copy(std::begin(DefaultSwitches), std::end(DefaultSwitches), m_bSwitches.begin());
        m_vBasketUnits = DefaultBasketUnits;
        m_vEtfUnits = DefaultEtfUnits;
        m_mapSidePrices.clear();
        m_mapSidePrices[0] = SidePriceSetting{23, 0};
        m_mapSidePrices[1] = SidePriceSetting{23, 0};
    }
    m_dPercentSetting1.exchange(0.0);
    m_dPercentSetting2.exchange(1.0);
    emit basketUnitReseted();
    if (readFeeBlock())
        emit currentFeeChanged();
}

// Returns true when the rates were replaced, even by equal values, and false when they were kept
// because the block is empty or too short. A block longer than the structure is accepted and its
// tail ignored.
bool ConfigManager::readFeeBlock()
{
    const QByteArray block = TradeSetParams::current().param(TRADESET_PARAM_FEES);
    if (block.isEmpty())
        return false;
    if (block.size() < static_cast<int>(sizeof(TradeSetFeeBlock))) {
        qCWarning(logNormal) << "fee parameters of" << block.size() << "bytes, fewer than"
                             << sizeof(TradeSetFeeBlock) << "; the fee rates are kept";
        return false;
    }
    // The block is copied to a local structure before the lock is taken, so m_mtxFee is held only
    // while the rates are rearranged.
    TradeSetFeeBlock fees;
    std::memcpy(&fees, block.constData(), sizeof fees);
    std::lock_guard<std::recursive_mutex> lock(m_mtxFee);
    // Rates 0 to 11 are Shenzhen's and 12 to 23 Shanghai's, both through the same table. Rate 10,
    // for example, takes Shenzhen's p7, and rate 22 takes Shanghai's p7.
    for (int i = 0; i < 12; ++i) {
        m_dFeeRates[static_cast<size_t>(i)] = fees.shenzhen[FeeValueOfRate[i]];
        m_dFeeRates[static_cast<size_t>(12 + i)] = fees.shanghai[FeeValueOfRate[i]];
    }
    return true;
}

// Fee rates are not part of configFileBytes; they come from the parameter block, so a changed
// block takes effect only through this call or loadDefaults.
void ConfigManager::reloadFeeRates()
{
    if (readFeeBlock())
        emit currentFeeChanged();
}

double ConfigManager::feeRate(unsigned index) const
{
    if (index >= FeeRateCount)
        return 0.0;
    std::lock_guard<std::recursive_mutex> lock(m_mtxFee);
    return m_dFeeRates[index];
}

// Returns false when nothing was taken from the file: it is unreadable, empty or of another
// version. An empty result brings no message to the user. A damaged file still returns true,
// because its readable fields are in use. Both locks are held throughout, so no reader sees
// half-loaded settings.
bool ConfigManager::loadConfig()
{
    std::scoped_lock locks(m_mtxFee, m_mtxSwitch);
    QByteArray bytes;
    QString error;
    if (m_configFile.read(bytes, MaxSettingsFileBytes, &error) == win32::StoredFile::Read::Unreadable) {
        qCWarning(logNormal) << "settings file" << configFilePath() << "cannot be read:" << error;
        tellKeptAside(QStringLiteral("ETF模块设置文件%1无法读取，本次使用默认设置").arg(QDir::toNativeSeparators(configFilePath())));
        return false;
    }
    if (bytes.isEmpty())
        return false;
    m_vCommonCodes[0].clear();
    std::int32_t version = 0;
    FieldReader reader(bytes);
    if (!reader.read(version) || version != FileVersion) {
        qCWarning(logNormal) << "settings file" << configFilePath() << "of version" << version
                             << "is not read; it is kept aside before the settings are saved";
        // The file is kept aside before the user is told, because tellKeptAside words its message
        // by whether a kept name exists.
        m_configFile.keepAside();
        tellKeptAside(QStringLiteral("ETF模块设置文件%1不是本版本能读取的格式，本次使用默认设置")
                          .arg(QDir::toNativeSeparators(configFilePath())));
        return false;
    }
    if (!readConfigFileBytes(bytes)) {
        qCWarning(logNormal) << "settings file" << configFilePath() << "of" << bytes.size()
                             << "bytes is not whole; what it holds is read, it is kept aside";
        m_configFile.keepAside();
        tellKeptAside(QStringLiteral("ETF模块设置文件%1已损坏或不完整，能读取的设置已使用，其余为默认设置")
                          .arg(QDir::toNativeSeparators(configFilePath())));
    }
    return true;
}

// Fills the settings field by field and returns true only if every field was present, every count
// was acceptable and no bytes are left over. The caller holds m_mtxSwitch. It goes on after a
// failed field, so that a damaged file yields as much as it can.
bool ConfigManager::readConfigFileBytes(const QByteArray& bytes)
{
    FieldReader reader(bytes);
    // The version, which loadConfig has already checked with a reader of its own.
    reader.skip(sizeof(std::int32_t));
    double percent = 0;
    if (reader.read(percent))
        m_dPercentSetting1.exchange(percent);
    if (reader.read(percent))
        m_dPercentSetting2.exchange(percent);
    // Read as one block, so the switches are replaced all together or not at all. Any nonzero byte
    // counts as on.
    std::uint8_t switches[SwitchCount];
    if (reader.read(switches)) {
        for (unsigned i = 0; i < SwitchCount; ++i)
            m_bSwitches[i] = switches[i] != 0;
    }
    bool whole = readUnits(reader, m_vBasketUnits, MaxBasketUnits);
    // readUnits stands on the left so that it runs even when the first list failed; with the
    // operands swapped this list would be left unread and the fields after it taken from its
    // bytes.
    whole = readUnits(reader, m_vEtfUnits, MaxEtfUnits) && whole;
    reader.read(m_mapSidePrices[0].priceType);
    reader.read(m_mapSidePrices[0].floatTicks);
    reader.read(m_mapSidePrices[1].priceType);
    reader.read(m_mapSidePrices[1].floatTicks);
    reader.read(m_chaseSettings);
    reader.read(m_closePositionSettings);
    for (std::vector<STTZ_SecurityCode>& list : m_vCommonCodes) {
        // Cleared before the count is read, so a list whose count is missing ends up empty, and
        // one cut in the middle keeps the codes read before the cut.
        list.clear();
        const std::int32_t count = reader.count();
        // A negative count marks the file as not whole, and the loop below does not run for it.
        whole = whole && count >= 0;
        for (std::int32_t i = 0; i < count; ++i) {
            STTZ_SecurityCode code;
            if (!reader.read(code))
                break;
            list.push_back(code);
        }
    }
    // Left-over bytes count as damage too, since they show that the fields were not laid out as
    // read here.
    return whole && !reader.cut() && reader.atEnd();
}

// The counterpart of readConfigFileBytes: a field added to one must be added to the other at the
// same place. The caller holds m_mtxSwitch, so the lists cannot change between their count and
// their values.
QByteArray ConfigManager::configFileBytes() const
{
    QByteArray bytes;
    append(bytes, FileVersion);
    append(bytes, m_dPercentSetting1.load());
    append(bytes, m_dPercentSetting2.load());
    for (bool on : m_bSwitches)
        append(bytes, static_cast<std::uint8_t>(on ? 1 : 0));
    appendUnits(bytes, m_vBasketUnits);
    appendUnits(bytes, m_vEtfUnits);
    for (std::int32_t side : {0, 1}) {
        const auto found = m_mapSidePrices.find(side);
        // A side missing from the map is written as 0, 0 to keep the layout fixed; the lookup uses
        // find because operator[] would insert and this method is const.
        const SidePriceSetting price = found != m_mapSidePrices.end() ? found->second : SidePriceSetting{0, 0};
        append(bytes, price.priceType);
        append(bytes, price.floatTicks);
    }
    append(bytes, m_chaseSettings);
    append(bytes, m_closePositionSettings);
    for (const std::vector<STTZ_SecurityCode>& list : m_vCommonCodes) {
        append(bytes, static_cast<std::int32_t>(list.size()));
        for (const STTZ_SecurityCode& code : list)
            append(bytes, code);
    }
    return bytes;
}

// Returns true only when the new file is in place. The locks are recursive, so addCommonCode and
// setCommonCodes can call this while they hold m_mtxSwitch.
bool ConfigManager::saveConfig()
{
    std::scoped_lock locks(m_mtxFee, m_mtxSwitch);
    // without the installation's data folder nothing is kept, as for the day file: no failure
    // to tell of
    if (!QFileInfo(configFilePath()).dir().exists()) {
        qCDebug(logNormal) << "no data folder for" << configFilePath() << "; the settings are not saved";
        return false;
    }
    QString error;
    // Asked before any write: while an unread file has not been kept aside, nothing replaces it,
    // so its contents are not lost to the defaults now in memory.
    if (!m_configFile.readyToReplace(&error)) {
        qCWarning(logNormal) << "the unread settings file cannot be kept aside; the settings are not saved:" << error;
    } else if (SettingsFileWriter::current().replaceFile(configFilePath(), configFileBytes())) {
        m_configFile.replaced();
        // A success re-arms the message, so the next failure is told again.
        m_bSaveFailureTold = false;
        return true;
    } else {
        error = QStringLiteral("文件%1未能写完整，原文件保持不变").arg(QDir::toNativeSeparators(configFilePath()));
    }
    // every caller's failed save is told here, once until a save succeeds again
    if (!m_bSaveFailureTold) {
        m_bSaveFailureTold = true;
        tellUser(win32::StoredFile::saveFailedText(QStringLiteral("ETF模块设置"), error));
    }
    return false;
}

// Completes the caller's sentence with what became of the old file: either its new name, or the
// notice that saving waits until it can be kept.
void ConfigManager::tellKeptAside(const QString& what)
{
    if (m_configFile.keptAs().isEmpty()) {
        tellUser(what + QStringLiteral("；原文件无法另存，在另存之前不会保存设置"));
        return;
    }
    qCWarning(logNormal) << "the settings file is kept as" << m_configFile.keptAs();
    tellUser(what + QStringLiteral("；原文件已另存为%1").arg(QDir::toNativeSeparators(m_configFile.keptAs())));
}

void ConfigManager::tellUser(const QString& text)
{
    // the store lives on any thread and waits for nobody: the box shows on the GUI thread
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The text is captured by value, since the lambda runs later from the event loop, after
        // the caller has returned. The box is not modal and deletes itself when closed. Without an
        // application object nothing is shown.
        QMetaObject::invokeMethod(app, [text] {
            QMessageBox* box = PromptBox::create(nullptr, text, QMessageBox::Ok);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
        }, Qt::QueuedConnection);
    }
}

bool ConfigManager::functionSwitch(unsigned index) const
{
    if (index >= SwitchCount)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
    return m_bSwitches[index];
}

// Changes memory only; the switch reaches the file with the next saveConfig, at the latest the
// destructor's.
void ConfigManager::setFunctionSwitch(unsigned index, bool on)
{
    if (index >= SwitchCount)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
    m_bSwitches[index] = on;
}

// Silent while switch 4 is off, which is its default.
void ConfigManager::notifyBatchSet()
{
    if (functionSwitch(4))
        emit batchSet1Triggered();
}

double ConfigManager::percentSetting1() const { return m_dPercentSetting1.load(); }
double ConfigManager::percentSetting2() const { return m_dPercentSetting2.load(); }
// Atomic, so a load never sees a torn double, but the two percentages are separate values: a
// reader can see one new and the other still old.
void ConfigManager::setPercentSetting1(double fraction) { m_dPercentSetting1.exchange(fraction); }
void ConfigManager::setPercentSetting2(double fraction) { m_dPercentSetting2.exchange(fraction); }

std::vector<std::int32_t> ConfigManager::basketUnits() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
    return m_vBasketUnits;
}

std::vector<std::int32_t> ConfigManager::etfUnits() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
    return m_vEtfUnits;
}

// The limit is not checked here, but readUnits accepts at most MaxBasketUnits values when the list
// is read back.
void ConfigManager::setBasketUnits(const std::vector<std::int32_t>& units)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
        m_vBasketUnits = units;
    }
    // Sent outside the lock, so a slot that waits for another thread does not block readers of the
    // settings.
    emit basketUnitReseted();
}

void ConfigManager::setEtfUnits(const std::vector<std::int32_t>& units)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
        m_vEtfUnits = units;
    }
    emit etfUnitReseted();
}

std::map<std::int32_t, SidePriceSetting> ConfigManager::sidePriceSettings() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
    return m_mapSidePrices;
}

void ConfigManager::setSidePriceSettings(const std::map<std::int32_t, SidePriceSetting>& prices)
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
    m_mapSidePrices = prices;
}

ChaseSettings ConfigManager::chaseSettings() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
    return m_chaseSettings;
}

void ConfigManager::setChaseSettings(const ChaseSettings& settings)
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
    m_chaseSettings = settings;
}

ClosePositionSettings ConfigManager::closePositionSettings() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
    return m_closePositionSettings;
}

void ConfigManager::setClosePositionSettings(const ClosePositionSettings& settings)
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
    m_closePositionSettings = settings;
}

// commonType indexes m_vCommonCodes directly and is not checked, so it must be the number of an
// existing list; the same holds for the add, remove and set methods.
std::vector<STTZ_SecurityCode> ConfigManager::commonCodes(int commonType) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
    return m_vCommonCodes[static_cast<size_t>(commonType)];
}

void ConfigManager::addCommonCode(int commonType, const STTZ_SecurityCode& code)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
        std::vector<STTZ_SecurityCode>& list = m_vCommonCodes[static_cast<size_t>(commonType)];
        // A code already held causes neither a save nor a signal.
        if (std::any_of(list.begin(), list.end(), [&](const STTZ_SecurityCode& held) { return sameCode(held, code); }))
            return;
        list.push_back(code);
        saveConfig();
    }
    // Receivers get the whole 24-byte field, with any bytes after the NUL, not just the code text.
    emit commonCodeChanged(true, QByteArray(code.code, sizeof code.code), commonType);
}

void ConfigManager::removeCommonCode(int commonType, const STTZ_SecurityCode& code)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
        std::vector<STTZ_SecurityCode>& list = m_vCommonCodes[static_cast<size_t>(commonType)];
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const STTZ_SecurityCode& held) { return sameCode(held, code); });
        // Removing a code that is not in the list does nothing: no signal and no save.
        if (found == list.end())
            return;
        list.erase(found);
    }
    emit commonCodeChanged(false, QByteArray(code.code, sizeof code.code), commonType);
    saveConfig();
}

// Takes the list as given, duplicates included, and sends one reset signal instead of a change for
// each code.
void ConfigManager::setCommonCodes(int commonType, const std::vector<STTZ_SecurityCode>& codes)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mtxSwitch);
        m_vCommonCodes[static_cast<size_t>(commonType)] = codes;
        saveConfig();
    }
    emit commonCodeReseted();
}

std::vector<STTZ_SecurityCode> ConfigManager::szEtfCodes() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxEtfList);
    return m_vSzEtfCodes;
}

std::vector<STTZ_SecurityCode> ConfigManager::shEtfCodes() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxEtfList);
    return m_vShEtfCodes;
}

// Held in memory only: configFileBytes does not write the ETF code lists, and no signal tells of
// the change.
void ConfigManager::setSzEtfCodes(const std::vector<STTZ_SecurityCode>& codes)
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxEtfList);
    m_vSzEtfCodes = codes;
}

void ConfigManager::setShEtfCodes(const std::vector<STTZ_SecurityCode>& codes)
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxEtfList);
    m_vShEtfCodes = codes;
}

QStringList ConfigManager::entrustNumbers() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxEntrustNo);
    return m_vEntrustNo;
}

// Without a loaded account the number stays in memory only, because there is no folder to write it
// to.
void ConfigManager::addEntrustNumber(const QString& entrustNo)
{
    std::lock_guard<std::recursive_mutex> lock(m_mtxEntrustNo);
    m_vEntrustNo.append(entrustNo);
    if (m_strEntrustAccount.isEmpty())
        return;
    // A basket adds hundreds of numbers at once: while the day file holds today's list up to
    // the new number, the number goes to its end and the count follows; else it is written whole.
    const std::int32_t kept = static_cast<std::int32_t>(m_vEntrustNo.size() - 1);
    // A count of -1, set by loadEntrustNumbers or after a failed write, never equals kept, so the
    // next number causes a whole write. So does a new date, since adding to the end leaves the
    // date field as it is.
    if (m_nEntrustFileCount == kept && m_nEntrustFileDate == todayUtc()) {
        QByteArray oldCount;
        QByteArray newCount;
        append(oldCount, kept);
        append(newCount, kept + 1);
        // With three numbers kept, the fourth goes to byte 8 + 3 * 24 = 80 and the count at byte 4
        // turns from 3 to 4. If this fails, the whole write below still saves the number.
        if (SettingsFileWriter::current().appendCounted(entrustFilePathOf(m_strEntrustAccount),
                                                        EntrustFileHeadSize + qint64(kept) * EntrustNoWidth,
                                                        entrustEntry(entrustNo), EntrustFileCountAt, oldCount,
                                                        newCount)) {
            m_nEntrustFileCount = kept + 1;
            return;
        }
    }
    writeEntrustFile(m_strEntrustAccount);
}

namespace {

// The account text of a trade account record (its 16 bytes at 24), when it may name a folder:
// letters and digits only.
QString folderAccountText(const CTZTradeAccount& account)
{
    const char* text = reinterpret_cast<const char*>(&account) + TRADE_ACCOUNT_TEXT_OFFSET;
    // The field may fill its 16 bytes without a NUL, so the length is bounded.
    const QString accountText = QString::fromLatin1(text, static_cast<int>(strnlen(text, 16)));
    static const QRegularExpression lettersAndDigits(QStringLiteral("^[A-Za-z0-9]+$"));
    // Slashes and dots are refused, so the text names one folder directly under Data. An empty
    // text fails as well, since the pattern needs at least one character.
    if (!lettersAndDigits.match(accountText).hasMatch()) {
        qCWarning(logNormal) << "the account text" << accountText
                             << "is not letters and digits; no entrust-number file is used";
        return QString();
    }
    return accountText;
}

} // namespace

QString ConfigManager::entrustFilePathOf(const QString& accountText) const
{
    // An empty path means that there is no day file, and callers test for it. Account 12345 gives
    // Data/12345/etfentrustno.data under the program folder.
    if (accountText.isEmpty() || m_strProgramFolder.isEmpty())
        return QString();
    return m_strProgramFolder + "/Data/" + accountText + "/" + EntrustFileName;
}

QString ConfigManager::entrustFilePath(const CTZTradeAccount& account) const
{
    return entrustFilePathOf(folderAccountText(account));
}

// Makes the account current and then takes over its numbers if the file is from today. The file is
// read between two short locks, so disk access does not hold up other users of the list.
void ConfigManager::loadEntrustNumbers(const CTZTradeAccount& account)
{
    const QString accountText = folderAccountText(account);
    const QString path = entrustFilePathOf(accountText);
    {
        // another account's numbers are neither kept in the list nor written into its file
        std::lock_guard<std::recursive_mutex> lock(m_mtxEntrustNo);
        if (accountText != m_strEntrustAccount)
            m_vEntrustNo.clear();
        m_strEntrustAccount = path.isEmpty() ? QString() : accountText;
        // the file is written whole once before numbers are added to its end
        m_nEntrustFileCount = -1;
    }
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    FieldReader reader(bytes);
    std::int32_t date = 0;
    // A file of another day is ignored. The list then stays empty for a newly chosen account, or
    // keeps its numbers if the account was already current.
    if (!reader.read(date) || date != todayUtc())
        return;
    const std::int32_t count = reader.count();
    QStringList numbers;
    for (std::int32_t i = 0; i < count; ++i) {
        char entry[EntrustNoWidth] = {};
        if (!reader.read(entry))
            break;
        const int length = static_cast<int>(strnlen(entry, sizeof entry));
        // Entries that start with a NUL hold no number and are left out, so the list can be
        // shorter than the file's count.
        if (length > 0)
            numbers.append(QString::fromLatin1(entry, length));
    }
    std::lock_guard<std::recursive_mutex> lock(m_mtxEntrustNo);
    m_vEntrustNo = numbers;
}

bool ConfigManager::saveEntrustNumbers(const CTZTradeAccount& account)
{
    const QString accountText = folderAccountText(account);
    if (accountText.isEmpty())
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_mtxEntrustNo);
    return writeEntrustFile(accountText);
}

// Both callers hold m_mtxEntrustNo, which keeps the count and the entries written here consistent.
bool ConfigManager::writeEntrustFile(const QString& accountText)
{
    const QString path = entrustFilePathOf(accountText);
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    const std::int32_t date = todayUtc();
    const std::int32_t count = static_cast<std::int32_t>(m_vEntrustNo.size());
    append(bytes, date);
    append(bytes, count);
    for (const QString& number : m_vEntrustNo)
        bytes.append(entrustEntry(number));
    // The account's folder is made on its first day; the data folder is the installation's.
    const QDir dataFolder(m_strProgramFolder + "/Data");
    // mkdir makes one level only, so a missing data folder is not created. A failure is just
    // logged; the return value comes from the write that follows.
    if (dataFolder.exists() && !dataFolder.exists(accountText) && !dataFolder.mkdir(accountText))
        qCWarning(logNormal) << "cannot make the folder" << dataFolder.filePath(accountText);
    const bool written = SettingsFileWriter::current().replaceFile(path, bytes);
    // what the file now holds, for the next number to be added to its end; a file of another
    // account's list is never grown
    const bool ownList = accountText == m_strEntrustAccount;
    m_nEntrustFileCount = written && ownList ? count : -1;
    m_nEntrustFileDate = written && ownList ? date : 0;
    return written;
}

// Goes through the store, so a first call also creates it and loads the settings.
bool configFileExists()
{
    return QFileInfo::exists(ConfigManager::instance()->configFilePath());
}
