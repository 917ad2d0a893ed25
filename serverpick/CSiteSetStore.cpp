/*
 * Keeps the market and trade sites in memory between an XML file and the callers, who receive them
 * as plain byte arrays of packed records. A getter that finds its list empty parses the file, and
 * that load also remembers the path. Updates replace the cached values first, then parse the file
 * again, change just their own elements and save it, so they need an earlier load to know where to
 * write. Results are 0 for success, -1 for a file that could not be read or written, -2 after
 * releasing a buffer and -4 when no path is known.
 */
#include "serverpick/CSiteSetStore.h"

#include "include/AccountTypes.h"
#include "include/MarketTypes.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WholeFile.h"
#include "platform/win32/XmlFileText.h"
#include "serverpick/CDlgSiteManager.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>
#include <tinyxml.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

Q_LOGGING_CATEGORY(lcSiteSet, "serverpick.sites")

CRITICAL_SECTION g_instanceLock;
// Atomic because Instance reads it before taking the lock.
std::atomic<CSiteSetStore*> g_instance{nullptr};

// The section that serialises the store's creation lives as long as the library; the
// store goes with the library.
struct InstanceLockLife
{
    InstanceLockLife() { InitializeCriticalSection(&g_instanceLock); }
    ~InstanceLockLife()
    {
        // The store goes first, while the section that guards its creation still exists.
        delete g_instance.exchange(nullptr);
        DeleteCriticalSection(&g_instanceLock);
    }
} g_instanceLockLife;

// Pairs an element under TradeConfig with the account type of the sites inside it.
struct AccountKindElement
{
    const char* name;
    int32_t accountType;
};
// Loading and writing both go through this table: an element not named here is skipped by the one
// and left untouched by the other.
const AccountKindElement accountKindElements[] = {
    {"TradeNormalInfo", ACCOUNT_TYPE_NORMAL},
    {"TradeCreditInfo", ACCOUNT_TYPE_CREDIT},
    {"TradeFutureInfo", ACCOUNT_TYPE_FUTURES},
    {"TradeOptionInfo", ACCOUNT_TYPE_OPTION},
};

// 0 means an unknown element, so no entry of the table may use 0 as its account type.
int32_t accountTypeOfElement(const char* name)
{
    for (const auto& kind : accountKindElements) {
        if (std::strcmp(kind.name, name) == 0)
            return kind.accountType;
    }
    return 0;
}

// Paths come in the local code page and may use the installation's backslashes.
QByteArray localFileName(const std::string& path)
{
    // Decoded before the backslashes are replaced: the second byte of a GBK character can have the
    // value of a backslash, and a replacement on the raw bytes would break such a name.
    QString name = win32::fromGbk(path.c_str());
    name.replace('\\', '/');
    return QFile::encodeName(name);
}

// Parsed from our own terminated text: TinyXML's LoadFile reads past the end of a file that
// ends inside a multi-byte character, and recurses as deep as the file nests.
bool loadDocument(TiXmlDocument& doc, const std::string& path)
{
    std::string text;
    std::string error;
    if (!win32::readXmlFileText(localFileName(path).toStdString(), text, error)) {
        qCWarning(lcSiteSet) << "site list" << win32::fromGbk(path.c_str()) << "not read:" << error.c_str();
        return false;
    }
    // The encoding is fixed to UTF-8 because the attribute helpers convert from UTF-8 to the
    // records' GBK.
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) {
        qCWarning(lcSiteSet) << "site list" << win32::fromGbk(path.c_str()) << "is broken:" << doc.ErrorDesc()
                             << "at line" << doc.ErrorRow();
        return false;
    }
    return true;
}

// Written to a temporary file and renamed, so that a failed write keeps the old file.
bool saveDocument(const TiXmlDocument& doc, const std::string& path)
{
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    doc.Accept(&printer);
    const QString name = QFile::decodeName(localFileName(path));
    // A file marked read-only stays as it is, as the read-only attribute keeps it on Windows,
    // even for a user (root) whom the system would let write.
    const QFileInfo target(name);
    if (target.exists() && (!target.isWritable() || !target.permission(QFile::WriteOwner)))
        return false;
    QString error;
    if (!win32::replaceWhole(name, QByteArray(printer.CStr(), int(printer.Size())), &error)) {
        qCWarning(lcSiteSet) << "cannot write" << name << ":" << error;
        return false;
    }
    return true;
}

// A missing attribute reads as empty text; building a string from the null pointer would be
// undefined.
std::string attributeText(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? std::string(value) : std::string();
}

// A missing attribute and a text without leading digits both give 0; "8080x" gives 8080.
int attributeInt(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? std::atoi(value) : 0;
}

// Converts the file's UTF-8 to GBK on the way into a record.
void copyUtf8Attribute(char* field, size_t width, const TiXmlElement* element, const char* name)
{
    // a text that fills the field keeps no terminating NUL: readers read the field by its width
    win32::copyGbk(field, static_cast<int>(width), QString::fromStdString(attributeText(element, name)),
                   win32::GbkFieldEnd::FullWidth);
}

// strnlen stops at the field's width, since a full field has no NUL: a 16-byte qsid is read as 16
// bytes and does not run on into ServerRoom behind it.
std::string fieldUtf8(const char* field, size_t width)
{
    return win32::gbkToUtf8(std::string(field, strnlen(field, width)));
}

// Bit 0 marks a domain name both in the installation's 1 and in the dialogs' 17.
int32_t domainFlagOf(int32_t usingType)
{
    // 1 and 17 give 1, while 0 and 16 give 0.
    return (usingType & SITE_USING_DOMAIN) ? 1 : 0;
}

// Serves both record types, which share these field names. DomainFlag is not written, as loading
// derives it again from UsingType.
template <typename Site>
void setCommonAttributes(TiXmlElement& element, const Site& site)
{
    element.SetAttribute("Name", fieldUtf8(site.Name, sizeof site.Name).c_str());
    element.SetAttribute("Address", fieldUtf8(site.Address, sizeof site.Address).c_str());
    element.SetAttribute("Port", site.Port);
    element.SetAttribute("UsingType", site.UsingType);
    // Another value leaves the attribute out, and the next load then reads it as 0.
    if (site.PreConnect == 1 || site.PreConnect == 0)
        element.SetAttribute("PreConnect", site.PreConnect == 1 ? "1" : "0");
}

// Compares the whole fields, bytes behind the text included, so it relies on zero-padded records.
// Two sites that differ only in UsingType or PreConnect count as the same.
bool sameMarketSite(const TZ_MarketInfo& a, const TZ_MarketInfo& b)
{
    return std::memcmp(a.Address, b.Address, sizeof a.Address) == 0 &&
           std::memcmp(a.Name, b.Name, sizeof a.Name) == 0 && a.Port == b.Port;
}

// The account type takes part, so one server may be listed under several account kinds.
bool sameTradeSite(const TZ_TradeInfo& a, const TZ_TradeInfo& b)
{
    return std::memcmp(a.Address, b.Address, sizeof a.Address) == 0 &&
           std::memcmp(a.Name, b.Name, sizeof a.Name) == 0 && a.Port == b.Port &&
           a.AccountType == b.AccountType;
}

// Takes the element whatever its name is, and keeps a site without an address, unlike
// readTradeSite.
TZ_MarketInfo readMarketSite(const TiXmlElement* element)
{
    TZ_MarketInfo site;
    // Fields that are not read, such as Reserved, must be zero because the record is later handed
    // out byte for byte.
    std::memset(&site, 0, sizeof site);
    copyUtf8Attribute(site.Name, sizeof site.Name, element, "Name");
    copyUtf8Attribute(site.Address, sizeof site.Address, element, "Address");
    site.UsingType = attributeInt(element, "UsingType");
    site.DomainFlag = domainFlagOf(site.UsingType);
    site.Port = attributeInt(element, "Port");
    site.PreConnect = attributeInt(element, "PreConnect");
    site.MarketType = TZDCMARKET_STOCK;
    return site;
}

// False for a site without an address, which is not loaded.
bool readTradeSite(const TiXmlElement* element, int32_t accountType, TZ_TradeInfo& site)
{
    std::memset(&site, 0, sizeof site);
    copyUtf8Attribute(site.Name, sizeof site.Name, element, "Name");
    copyUtf8Attribute(site.qsid, sizeof site.qsid, element, "qsid");
    copyUtf8Attribute(site.Address, sizeof site.Address, element, "Address");
    // The record is only partly filled at this point, so the caller has to drop it on false.
    if (site.Address[0] == '\0')
        return false;
    site.UsingType = attributeInt(element, "UsingType");
    site.DomainFlag = domainFlagOf(site.UsingType);
    site.Port = attributeInt(element, "Port");
    site.PreConnect = attributeInt(element, "PreConnect");
    copyUtf8Attribute(site.ServerRoom, sizeof site.ServerRoom, element, "ServerRoom");
    copyUtf8Attribute(site.TradingCenter, sizeof site.TradingCenter, element, "TradingCenter");
    site.AccountType = accountType;
    return true;
}

// Hands out a copy that the caller owns and gives back through the getter's release form, which
// matches this new[]. Three market sites take 3 * 296 = 888 bytes. For an empty list only the
// count is set, to 0, and the pointer stays as it was.
template <typename Site>
void copyOut(const std::vector<Site>& sites, char*& records, int& count)
{
    count = static_cast<int>(sites.size());
    if (count <= 0)
        return;
    records = new char[sites.size() * sizeof(Site)]();
    std::memcpy(records, sites.data(), sites.size() * sizeof(Site));
}

// Sets the value on top-level elements of this name that are already there; if there are none, the
// document stays unchanged.
void setSwitchValue(TiXmlDocument& doc, const char* elementName, bool on)
{
    for (TiXmlElement* element = doc.FirstChildElement(elementName); element;
         element = element->NextSiblingElement(elementName)) {
        element->SetAttribute("Value", on ? "1" : "0");
    }
}

} // namespace

CSiteSetStore* CSiteSetStore::Instance()
{
    // Once the store exists, callers get it without taking the lock.
    if (CSiteSetStore* store = g_instance.load())
        return store;
    win32::CriticalSectionLock lock(g_instanceLock);
    // Tested again under the lock, as another thread may have made the store while this one
    // waited. A failed allocation leaves null, and the next call tries again.
    if (!g_instance.load())
        g_instance.store(new (std::nothrow) CSiteSetStore);
    return g_instance.load();
}

CSiteSetStore::CSiteSetStore()
{
    InitializeCriticalSection(&m_loadLock);
}

CSiteSetStore::~CSiteSetStore()
{
    DeleteCriticalSection(&m_loadLock);
}

// The paths are cleared along with the lists because a load remembers its path only when none is
// set; the next load may then come from another file.
void CSiteSetStore::Reset()
{
    win32::CriticalSectionLock lock(m_loadLock);
    m_tradeSites.clear();
    m_marketSites.clear();
    m_tradePath.clear();
    m_marketPath.clear();
    m_marketFastest = true;
    m_tradeFastest = true;
    m_autoRouting = true;
}

// With release set, frees a buffer from an earlier call and answers -2, which is the normal result
// there. Otherwise it copies the cached list; xmlPath matters only while that list is empty. A
// file that loads without sites still gives 0, with a count of 0.
int CSiteSetStore::GetMarketSiteInfo(char*& records, int& count, const char* xmlPath, bool release)
{
    if (release) {
        delete[] records;
        records = nullptr;
        count = 0;
        return -2;
    }
    if (m_marketSites.empty()) {
        if (!xmlPath || !*xmlPath)
            return -4;
        const int loaded = LoadMarketSites(xmlPath);
        if (loaded != 0)
            return loaded;
    }
    // The market form overwrites the pointer: callers pass null or release first.
    copyOut(m_marketSites, records, count);
    return 0;
}

// Works as the market form does, but frees the caller's earlier buffer itself, so the pointer
// passed in must be null or come from an earlier call.
int CSiteSetStore::GetTradeSiteInfo(char*& records, int& count, const char* xmlPath, bool release)
{
    if (release) {
        delete[] records;
        records = nullptr;
        count = 0;
        return -2;
    }
    if (m_tradeSites.empty()) {
        if (!xmlPath || !*xmlPath)
            return -4;
        const int loaded = LoadTradeSites(xmlPath);
        if (loaded != 0)
            return loaded;
    }
    // Freed only when a new buffer will follow, since copyOut leaves the pointer alone for an
    // empty list.
    if (!m_tradeSites.empty()) {
        delete[] records;
        records = nullptr;
    }
    copyOut(m_tradeSites, records, count);
    return 0;
}

// Adds the cached sites behind those already in the vector and reads no file. Returns 1 if there
// was something to add, else 0.
int CSiteSetStore::AppendMarketSites(std::vector<TZ_MarketInfo>& sites) const
{
    sites.insert(sites.end(), m_marketSites.begin(), m_marketSites.end());
    return m_marketSites.empty() ? 0 : 1;
}

// Delivers the sites of all account types together; the caller filters by AccountType.
int CSiteSetStore::AppendTradeSites(std::vector<TZ_TradeInfo>& sites) const
{
    sites.insert(sites.end(), m_tradeSites.begin(), m_tradeSites.end());
    return m_tradeSites.empty() ? 0 : 1;
}

// Adds the file's sites to the cache and takes over its switch. A file that cannot be read or
// parsed leaves list, switch and path as they were.
int CSiteSetStore::LoadMarketSites(const char* xmlPath)
{
    win32::CriticalSectionLock lock(m_loadLock);
    TiXmlDocument doc;
    if (!loadDocument(doc, xmlPath))
        return -1;
    // The first file loaded stays the one that updates write to, even if a later load names
    // another.
    if (m_marketPath.empty())
        m_marketPath = xmlPath;
    // The file has several elements side by side at the top level, so the siblings are walked
    // instead of one root.
    for (const TiXmlElement* top = doc.FirstChildElement(); top; top = top->NextSiblingElement()) {
        const std::string name = top->ValueStr();
        if (name == "MarketConfig") {
            for (const TiXmlElement* element = top->FirstChildElement(); element;
                 element = element->NextSiblingElement()) {
                const TZ_MarketInfo site = readMarketSite(element);
                bool repeated = false;
                // The first of several equal sites stays, with its UsingType and PreConnect; list
                // order is file order.
                for (const auto& cached : m_marketSites)
                    repeated = repeated || sameMarketSite(cached, site);
                if (!repeated)
                    m_marketSites.push_back(site);
            }
        } else if (name == "ChooseFastestMarketServer") {
            // An element without a Value turns the switch off, whereas a file without the element
            // keeps the current setting.
            m_marketFastest = attributeInt(top, "Value") != 0;
        }
    }
    return 0;
}

// Goes one level deeper than the market load: TradeConfig holds an element for each account kind,
// and the sites are inside those. The kind's element name supplies the account type of its sites.
int CSiteSetStore::LoadTradeSites(const char* xmlPath)
{
    win32::CriticalSectionLock lock(m_loadLock);
    TiXmlDocument doc;
    if (!loadDocument(doc, xmlPath))
        return -1;
    if (m_tradePath.empty())
        m_tradePath = xmlPath;
    for (const TiXmlElement* top = doc.FirstChildElement(); top; top = top->NextSiblingElement()) {
        const std::string name = top->ValueStr();
        if (name == "ChooseFastestTradeServer") {
            m_tradeFastest = attributeInt(top, "Value") != 0;
            continue;
        }
        if (name == "AutoRouting") {
            m_autoRouting = attributeInt(top, "Value") != 0;
            continue;
        }
        if (name != "TradeConfig")
            continue;
        for (const TiXmlElement* kind = top->FirstChildElement(); kind; kind = kind->NextSiblingElement()) {
            const int32_t accountType = accountTypeOfElement(kind->Value());
            if (accountType == 0)
                continue;
            for (const TiXmlElement* element = kind->FirstChildElement(); element;
                 element = element->NextSiblingElement()) {
                TZ_TradeInfo site;
                // A site without an address is left out, so a later write of the list drops it
                // from the file too.
                if (!readTradeSite(element, accountType, site))
                    continue;
                bool repeated = false;
                for (const auto& cached : m_tradeSites)
                    repeated = repeated || sameTradeSite(cached, site);
                if (!repeated)
                    m_tradeSites.push_back(site);
            }
        }
    }
    return 0;
}

// Expects count packed records of 296 bytes each; null or a count of 0 or less empties the list.
// The cache changes before the file is written, so after -1 or -4 it already holds the new list.
int CSiteSetStore::UpdateMarketSiteInfo(const char* records, int count)
{
    m_marketSites.clear();
    if (records && count > 0) {
        m_marketSites.resize(static_cast<size_t>(count));
        std::memcpy(m_marketSites.data(), records, m_marketSites.size() * sizeof(TZ_MarketInfo));
    }
    return WriteMarketSites();
}

// Replaces the sites of all account types at once, so the caller must pass the full list and not
// just one type's sites.
int CSiteSetStore::UpdateTradeSiteInfo(const char* records, int count)
{
    m_tradeSites.clear();
    if (records && count > 0) {
        m_tradeSites.resize(static_cast<size_t>(count));
        std::memcpy(m_tradeSites.data(), records, m_tradeSites.size() * sizeof(TZ_TradeInfo));
    }
    return WriteTradeSites();
}

int CSiteSetStore::UpdateMarketSiteConfig(bool chooseFastest)
{
    m_marketFastest = chooseFastest;
    return WriteMarketSwitch();
}

// Both trade switches are set together; to change one, pass the other's current value along.
int CSiteSetStore::UpdateTradeSiteConfig(bool chooseFastest, bool autoRouting)
{
    m_tradeFastest = chooseFastest;
    m_autoRouting = autoRouting;
    return WriteTradeSwitches();
}

// Reads the file afresh and exchanges only the children of MarketConfig, which keeps the rest of
// the document.
int CSiteSetStore::WriteMarketSites()
{
    if (m_marketPath.empty())
        return -4;
    TiXmlDocument doc;
    if (!loadDocument(doc, m_marketPath))
        return -1;
    for (TiXmlElement* top = doc.FirstChildElement("MarketConfig"); top;
         top = top->NextSiblingElement("MarketConfig")) {
        top->Clear();
        for (size_t i = 0; i < m_marketSites.size(); ++i) {
            // Numbered from 1: the site at index 0 becomes MarketServer1. Loading ignores these
            // names.
            TiXmlElement element("MarketServer" + std::to_string(i + 1));
            setCommonAttributes(element, m_marketSites[i]);
            // TinyXML stores a clone here, so the local element may go out of scope.
            top->InsertEndChild(element);
        }
    }
    return saveDocument(doc, m_marketPath) ? 0 : -1;
}

int CSiteSetStore::WriteTradeSites()
{
    if (m_tradePath.empty())
        return -4;
    TiXmlDocument doc;
    if (!loadDocument(doc, m_tradePath))
        return -1;
    for (TiXmlElement* top = doc.FirstChildElement("TradeConfig"); top;
         top = top->NextSiblingElement("TradeConfig")) {
        for (TiXmlElement* kind = top->FirstChildElement(); kind; kind = kind->NextSiblingElement()) {
            const int32_t accountType = accountTypeOfElement(kind->Value());
            // Elements of an unknown kind must be passed over before Clear, or their contents
            // would be lost.
            if (accountType == 0)
                continue;
            kind->Clear();
            // Numbered by the position in the whole list, so one kind's numbers may skip.
            for (size_t i = 0; i < m_tradeSites.size(); ++i) {
                const TZ_TradeInfo& site = m_tradeSites[i];
                if (site.AccountType != accountType)
                    continue;
                // With normal, credit and normal sites in the list, the normal element gets
                // TradeServer1 and TradeServer3, the credit one TradeServer2.
                TiXmlElement element("TradeServer" + std::to_string(i + 1));
                element.SetAttribute("qsid", fieldUtf8(site.qsid, sizeof site.qsid).c_str());
                element.SetAttribute("ServerRoom", fieldUtf8(site.ServerRoom, sizeof site.ServerRoom).c_str());
                element.SetAttribute("TradingCenter",
                                     fieldUtf8(site.TradingCenter, sizeof site.TradingCenter).c_str());
                setCommonAttributes(element, site);
                kind->InsertEndChild(element);
            }
        }
    }
    return saveDocument(doc, m_tradePath) ? 0 : -1;
}

// Touches the switch alone; the site elements in the file stay as they are, whatever the cached
// list holds.
int CSiteSetStore::WriteMarketSwitch()
{
    if (m_marketPath.empty())
        return -4;
    TiXmlDocument doc;
    if (!loadDocument(doc, m_marketPath))
        return -1;
    setSwitchValue(doc, "ChooseFastestMarketServer", m_marketFastest);
    return saveDocument(doc, m_marketPath) ? 0 : -1;
}

// Changes both switches in one document, so they reach the file in a single save.
int CSiteSetStore::WriteTradeSwitches()
{
    if (m_tradePath.empty())
        return -4;
    TiXmlDocument doc;
    if (!loadDocument(doc, m_tradePath))
        return -1;
    setSwitchValue(doc, "ChooseFastestTradeServer", m_tradeFastest);
    setSwitchValue(doc, "AutoRouting", m_autoRouting);
    return saveDocument(doc, m_tradePath) ? 0 : -1;
}

int CSiteSetStore::RunSettingsDialog(int accountType, QWidget* parent, bool& tradeChanged,
                                     bool& marketChanged, bool& reserved)
{
    CDlgSiteManager dialog(accountType, parent);
    dialog.exec();
    // Runs after the dialog has closed, however it was closed; exec's result is not looked at.
    dialog.Save(tradeChanged, marketChanged, reserved);
    return 0;
}
