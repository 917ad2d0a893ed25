#include "frame/startup/AppPluginManager.h"

#include "platform/panelhub/PanelHub.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/XmlFileText.h"
#include <QDebug>
#include <QCoreApplication>
#include <QFile>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <tinyxml.h>

namespace {

const int groupIds[AppPluginManager::kGroupCount] = {10000, 20000, 30000, 40000, 50000, 60000};

// An entry of the menu file; attributes are UTF-8, the name is kept in the local code page.
FunctionEntry entryOf(const TiXmlElement& element)
{
    FunctionEntry entry;
    const char* name = element.Attribute("Name");
    // a name of 128 bytes or more is cut so that the field keeps its terminator
    win32::copyGbk(entry.Name, int(sizeof(entry.Name)), QString::fromUtf8(name ? name : ""));
    const char* id = element.Attribute("ID");
    entry.ID = id ? std::atoi(id) : 0;
    return entry;
}

// A zero-terminated GBK text of a registration field, read within its bounds.
QString fieldText(const char* field, size_t size)
{
    return win32::fromGbk(field, int(strnlen(field, size)));
}

} // namespace

AppPluginManager* AppPluginManager::Instance()
{
    // destroyed at program exit with the entries the menus and tabs point to
    static AppPluginManager instance;
    return &instance;
}

AppPluginManager::AppPluginManager()
{
    static std::once_flag registered;
    std::call_once(registered, []() { qRegisterMetaType<AppPluginInfo*>("AppPluginInfo*"); });
}

AppPluginManager::~AppPluginManager()
{
    for (Group& group : m_groups) {
        qDeleteAll(group.plugins);
        group.plugins.clear();
    }
}

int AppPluginManager::GroupIndex(int group)
{
    for (int i = 0; i < kGroupCount; ++i) {
        if (groupIds[i] == group)
            return i;
    }
    return -1;
}

void AppPluginManager::Load()
{
    LoadFunctionConfig();
    LoadRegisteredWindows();
}

void AppPluginManager::LoadFunctionConfig()
{
    char* path = nullptr;
    QString file;
    if (TZ_OnGetConfigPath(path) == 0 && path) {
        // the registry's folder is GBK; the file system takes the name as Qt encodes it
        file = win32::fromGbk(path) + "/Function.xml";
    }
    TZ_RegistWnd_ReleasePointer(path, true);
    LoadFunctionFile(file);
}

// The file is parsed from our own terminated text: TinyXML's LoadFile reads past the end of
// a file that ends inside a multi-byte character, and recurses as deep as the file nests.
void AppPluginManager::LoadFunctionFile(const QString& file)
{
    m_loaded = false;
    m_catalogue.clear();
    if (file.isEmpty())
        return;
    std::string text;
    std::string error;
    if (!win32::readXmlFileText(QFile::encodeName(file).toStdString(), text, error)) {
        qWarning() << "function catalogue" << file << "not read:" << error.c_str();
        return;
    }
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error()) {
        qWarning() << "function catalogue" << file << "is broken:" << document.ErrorDesc() << "at line"
                   << document.ErrorRow();
        return;
    }
    for (const TiXmlElement* config = document.FirstChildElement("FunctionConfig"); config;
         config = config->NextSiblingElement("FunctionConfig")) {
        for (const TiXmlElement* category = config->FirstChildElement(); category;
             category = category->NextSiblingElement()) {
            const QString key = QString::fromUtf8(category->Value());
            if (key.isEmpty())
                continue;
            QList<FunctionEntry> entries;
            for (const TiXmlElement* item = category->FirstChildElement(); item; item = item->NextSiblingElement())
                entries.append(entryOf(*item));
            // a later category of the same name replaces the earlier one
            m_catalogue.insert(key, entries);
        }
    }
    m_loaded = !m_catalogue.isEmpty();
}

void AppPluginManager::LoadRegisteredWindows()
{
    void* records = nullptr;
    int count = 0;
    TZ_GetRegitWnd(records, count);
    const char* base = static_cast<const char*>(records);
    for (int i = 0; base && i < count; ++i) {
        PluginRegistration record;
        std::memcpy(&record, base + size_t(i) * PLUGIN_REGISTRATION_SIZE, sizeof(record));
        const int group = record.groupId;
        const int windowId = record.windowId;
        const int index = GroupIndex(group);
        // the settings window is opened by the menu window's own button, not from a list
        if (index < 0 || (group == kSettingsGroup && windowId == kSettingsWindow))
            continue;
        auto* info = new AppPluginInfo;
        info->groupId = group;
        info->windowId = windowId;
        info->title = fieldText(record.title, sizeof(record.title));
        info->text = fieldText(record.text, sizeof(record.text));
        info->minSizeKey = fieldText(record.minSizeKey, sizeof(record.minSizeKey));
        info->qtWidget = record.runtimeClassRef == 0;
        info->embed = record.embed != 0;
        info->collectState = record.collectState != 0;
        m_groups[index].plugins.append(info);
    }
    TZ_RegistWnd_ReleasePointer(records, true);
}

bool AppPluginManager::IsRegistered(int group, int windowId)
{
    void* records = nullptr;
    int count = 0;
    TZ_GetRegitWnd(records, count);
    const char* base = static_cast<const char*>(records);
    bool found = false;
    for (int i = 0; base && i < count && !found; ++i) {
        PluginRegistration record;
        std::memcpy(&record, base + size_t(i) * PLUGIN_REGISTRATION_SIZE, sizeof(record));
        found = record.groupId == group && record.windowId == windowId;
    }
    TZ_RegistWnd_ReleasePointer(records, true);
    return found;
}

AppPluginInfo* AppPluginManager::FindPlugin(int group, int windowId) const
{
    const int index = GroupIndex(group);
    if (index < 0)
        return nullptr;
    for (AppPluginInfo* info : m_groups[index].plugins) {
        if (info->windowId == windowId)
            return info;
    }
    return nullptr;
}

bool AppPluginManager::menuFlag(int group) const
{
    const int index = GroupIndex(group);
    return index >= 0 && m_groups[index].menuFlag;
}

QStringList AppPluginManager::titles(int group) const
{
    QStringList list;
    for (const AppPluginInfo* info : plugins(group))
        list << info->title;
    return list;
}

QList<AppPluginInfo*> AppPluginManager::plugins(int group) const
{
    const int index = GroupIndex(group);
    return index < 0 ? QList<AppPluginInfo*>() : m_groups[index].plugins;
}
