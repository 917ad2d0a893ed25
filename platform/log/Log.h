#pragma once

#include <cstdint>

// The operation log: lines of the trading modules (orders sent, answers, refusals), kept in
// memory for the log views and appended to a daily file "log/TZLog_yyyymmdd.log" under the
// program folder. Every call is thread-safe.

#pragma pack(push, 1)
struct TZ_struLog
{
    std::int32_t date;          // yyyymmdd of writing
    std::int32_t time;          // hhmmssmmm of writing
    char         message[256];  // GBK, NUL-terminated
    std::int32_t writerId;      // the registration id of the module that wrote it
    std::int32_t type;          // 0 登录, 1 登出, 2 发送委托, 3 查询, 7 下单应答
};
#pragma pack(pop)

static_assert(sizeof(TZ_struLog) == 272);

// Appends one entry, the message formatted from format and its arguments (cut to 255 bytes
// at a character boundary). Pass "%s" and the text for a finished message. 0 on success.
int TZ_AddLogInfo(int writerId, int type, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Hands out a copy of the newest entries first, at most limit of them (limit 0 or less: all
// that are kept). records is a new block of count entries, null with count 0 when there are
// none; a block passed in is released first. 0 on success, -1 when there are none.
int TZ_GetLogInfo(char*& records, int& count, int limit);

// Frees a block handed out by TZ_GetLogInfo and nulls the pointer; nothing for null.
void TZ_LogReleasePtr(void*& block, bool isArray);

template <typename T>
void TZ_LogReleasePtr(T*& block, bool isArray)
{
    void* raw = block;
    TZ_LogReleasePtr(raw, isArray);
    block = nullptr;
}
