/*
 * Keeps the latest ten-level book per code and lays it over stock snapshots when the market mode
 * is 1. The mode is read again from the user configuration on each OnTimer call and held in an
 * atomic, which MergeLevel2 and NotifyChanged check before they do anything. In any other mode
 * both return without effect, while the cache itself goes on holding books. Changes are announced
 * through the linked stock cache, so SetStockLink has to be called before any window can hear of
 * them.
 */
#include "quotefeed/maintain/CMaintianLevel2StkSnapShot.h"

#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/ModuleFile.h"
#include "platform/win32/ProfileFile.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/CMaintianStkSnapShot.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace snapshotfamily;

namespace {

const char* const TAG = "CMaintianLevel2StkSnapShot.cpp";
constexpr int LEVEL2_MODE = 1;
const char* const CODES = "订阅Level2现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]";

// Matched by position to the members of WindowSetCacheTexts; the format texts must also keep their
// placeholders in number, order and type.
const WindowSetCacheTexts TEXTS = {
    TAG,
    "请求Level2现货行情快照，行情服务器未登陆！",
    "请求Level2现货行情快照,代码列表为空!",
    "请求Level2现货行情快照:代码[%s],市场[%d]未请求,需重新请求!",
    "请求Level2现货行情快照请求无需重新请求,窗口[0x%x]",
    "请求订阅Level2行情，申请内存失败!",
    "请求订阅Level2行情，调用API接口函数 MDApi_SubscribeData() 成功",
    "请求订阅Level2行情，调用API接口函数 MDApi_SubscribeData() 失败",
    "请求订阅Level2现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    CODES,
    "获取Level2现货行情快照失败,msg=%s",
    "获取Level2现货行情快照成功",
    "获取Level2现货行情快照pHead和pData数据为空",
    "删除Level2订阅号",
    "订阅Level2现货行情快照返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, "
    "nNum = %d",
    "订阅Level2现货行情快照数据订阅失败代码:代码[%s],市场[%d]",
    "请求Level2现货行情快照，申请内存失败!",
    "请求Level2现货行情快照，调用API接口函数 MDApi_SubscribeData() 成功",
    "订阅Level2现货行情快照，调用API接口函数 MDApi_SubscribeData() 失败",
    "订阅Level2现货行情快照，申请内存失败",
    "订阅Level2现货行情快照，调用API接口函数 MDApi_SubscribeData() 成功",
    "订阅Level2现货行情快照，调用API接口函数 MDApi_SubscribeData() 失败",
    "取消订阅Level2行情，申请内存失败!",
    "取消订阅Level2行情，调用API接口函数 MDApi_SubscribeData() 成功",
    "取消订阅Level2行情，调用API接口函数 MDApi_SubscribeData() 失败",
    "取消订阅Level2现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    "Level2现货行情快照:清除缓存数据!",
    "Level2现货行情快照:重新更新数据!",
};

// Market type 0, sub data type 13. The stock snapshot cache answers the same requests and
// re-updates and tells the windows.
const WindowSetCacheRules RULES{0, 13, sizeof(ApiLevel2SnapshotRecord), false, false};

// Cached records are plain bytes with no promise of alignment, so the record is copied into a
// local instead of being read through a cast pointer.
ApiLevel2SnapshotRecord ApiRecord(const char* record)
{
    ApiLevel2SnapshotRecord r;
    std::memcpy(&r, record, sizeof(r));
    return r;
}

// Guards g_configFile, which SetConfigFile may replace while a timer tick is reading it.
std::mutex g_configMutex;
std::string g_configFile;   // empty: the program folder's

// Cuts the program path at its last slash: "/opt/feed/bin/app" gives
// "/opt/feed/bin/config/UserConfig.ini". With no slash, or with an empty path after a failed call,
// the result is relative to the working directory.
std::string ProgramFolderConfig()
{
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path) - 1);
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    return folder + "/config/UserConfig.ini";
}


} // namespace

CMaintianLevel2StkSnapShot::CMaintianLevel2StkSnapShot() : WindowSetSnapshotCache(TEXTS, RULES)
{
    SetDataType(DATATYPE_LEVEL2_SNAPSHOT);
    m_apiKind = 27;
}

CMaintianLevel2StkSnapShot::~CMaintianLevel2StkSnapShot() = default;

void CMaintianLevel2StkSnapShot::SetConfigFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_configMutex);
    g_configFile = path;
}

std::string CMaintianLevel2StkSnapShot::ConfigFile()
{
    {
        // The returned string is copied while the lock is held; the block ends before the program
        // folder is looked up, which needs no lock.
        std::lock_guard<std::mutex> guard(g_configMutex);
        if (!g_configFile.empty())
            return g_configFile;
    }
    return ProgramFolderConfig();
}

void CMaintianLevel2StkSnapShot::ReadMarketMode()
{
    char value[260] = {};
    GetPrivateProfileStringA("Market", "MarketMode", "", value, sizeof(value) - 1, ConfigFile().c_str());
    // Only a value that atoi reads as exactly 1 turns Level2 on: "1" gives 1, while "0", "2" or
    // text without a leading number gives 0.
    SetMarketMode(std::atoi(value) == LEVEL2_MODE ? LEVEL2_MODE : 0);
}

void CMaintianLevel2StkSnapShot::SetMarketMode(int mode)
{
    m_mode = mode;
}

void CMaintianLevel2StkSnapShot::OnTimer(int reserved)
{
    // The mode is refreshed before the base class does its timer work, so that work already runs
    // under the current setting.
    ReadMarketMode();
    WindowSetSnapshotCache::OnTimer(reserved);
}

void CMaintianLevel2StkSnapShot::LogRecord(const char* record) const
{
    const ApiLevel2SnapshotRecord r = ApiRecord(record);
    const std::string code = FieldText(r.code, sizeof(r.code));
    MARKET_LOG(MLOG_DEBUG, TAG, "【Level2现货行情快照】代码：%s，市场类型：%d", code.c_str(), r.market);
}

// The slots index this cache only, so they are turned into code keys before the stock cache is
// asked. The window list is left untouched.
void CMaintianLevel2StkSnapShot::NotifyChanged(const std::vector<std::uint32_t>& codeSlots, std::vector<HWND>&)
{
    // The book shows in the stock snapshot's windows, found by code in the stock cache.
    if (m_mode.load() == LEVEL2_MODE && m_stock)
        m_stock->NotifyCodeWnd(KeysOfSlots(codeSlots), 0);
}

void CMaintianLevel2StkSnapShot::MergeLevel2(const std::string& key, CTZDCM_struStockMarketData& record)
{
    if (m_mode.load() != LEVEL2_MODE)
        return;
    // Left uninitialised on purpose of speed is not needed here: it is read only after FindCached
    // has reported a hit, and on a miss the stock record stays as it was.
    ApiLevel2SnapshotRecord book;
    if (!FindCached(key, &book))
        return;
    record.date = book.date;
    record.time = book.time;
    record.status = book.status;
    // The sizes are those of the target arrays, so the API arrays must have the same element type
    // and at least as many levels.
    std::memcpy(record.askPrice, book.askPrice, sizeof(record.askPrice));
    std::memcpy(record.askVolume, book.askVolume, sizeof(record.askVolume));
    std::memcpy(record.bidPrice, book.bidPrice, sizeof(record.bidPrice));
    std::memcpy(record.bidVolume, book.bidVolume, sizeof(record.bidVolume));
}
