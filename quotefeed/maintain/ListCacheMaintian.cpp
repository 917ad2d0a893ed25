/*
 * Handles the window side of a list request: ReqData records the asking window and tells it at
 * once when the derived cache holds data, and NotifyWnd(0) tells every live window.
 * ListAnswerCarriesData decides whether an answer is worth reading. The two array helpers allocate
 * what the caller receives, with zero bytes behind the records.
 */
#include "quotefeed/maintain/ListCacheMaintian.h"

#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"

#include <cstring>
#include <new>

ListCacheMaintian::ListCacheMaintian(const char* tag, int apiKind, int marketClass, int dataType,
                                     DeadWindows deadWindows)
    : m_tag(tag), m_deadWindows(deadWindows)
{
    m_apiKind = apiKind;
    m_marketClass = marketClass;
    SetDataType(dataType);
}

void ListCacheMaintian::NotifyWnd(HWND hwnd)
{
    if (hwnd != 0) {
        // Posting queues only the pointer, so the record must still exist when the window handles
        // the message.
        PostMessageA(hwnd, WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(NotifyRecord()), 0);
        return;
    }
    m_windows.NotifyLive(NotifyRecord());
}

void ListCacheMaintian::CheckWnd()
{
    // With Kept, dead handles remain in the list; NotifyLive skips them through its own IsWindow
    // test.
    if (m_deadWindows == DeadWindows::Dropped)
        m_windows.RemoveDead();
}

std::size_t ListCacheMaintian::RequestCodeBytes(const MarketRequestHead&) const
{
    // A list request carries no codes that are read.
    return 0;
}

int ListCacheMaintian::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char*, char*, char*, char*, char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, m_tag, "行情服务器未登陆！");
        return -1;
    }
    if (apiKind != m_apiKind || !head)
        return -1;
    const HWND window = head->replyWindow;
    // The window is added before the data check: in the reverse order, a list arriving between the
    // two steps could be announced without this window.
    m_windows.Add(window);
    if (HoldsData())
        NotifyWnd(window);
    // Success means the window is registered, not that data is there yet.
    return 0;
}

bool ListCacheMaintian::ListAnswerCarriesData(const AnswerLines& lines, const std::string& who,
                                              const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout,
                                              const char* data, const char* msg) const
{
    if (!head)
        return false;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, m_tag, lines.failed, who.c_str(), MarketLog::Text(msg).c_str());
        return false;
    }
    // Logged before the data check, so a successful answer without data writes both this line and
    // the empty one.
    MARKET_LOG(MLOG_INFO, m_tag, lines.ok, who.c_str());
    if (!layout || !data) {
        MARKET_LOG(MLOG_INFO, m_tag, lines.empty, who.c_str());
        return false;
    }
    return true;
}

char* ListCacheMaintian::NewOutArray(const char* tag, std::size_t recordBytes, int& count)
{
    // Three records of 100 bytes give 310 bytes, all zeroed below. On success count is left
    // untouched, so the caller has to set it.
    const std::size_t bytes = recordBytes + GETDATA_SLACK;
    char* out = new (std::nothrow) char[bytes];
    if (!out) {
        count = 0;
        MARKET_LOG(MLOG_ERROR, tag, "申请内存失败");
        return nullptr;
    }
    std::memset(out, 0, bytes);
    return out;
}

char* ListCacheMaintian::CopyOutArray(const char* tag, const void* records, std::size_t bytes, int& count)
{
    char* out = NewOutArray(tag, bytes, count);
    if (out)
        std::memcpy(out, records, bytes);
    return out;
}
