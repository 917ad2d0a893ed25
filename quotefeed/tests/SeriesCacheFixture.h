#pragma once

#include "StreamFixture.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tracelib/Log4zManager.h"
#include "quotefeed/MarketLog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The tick, trade, order and minute caches on the four markets' own servers, with the means to
// send code records at any stride, to deliver answers of any head count and to read what the
// caches logged.
class SeriesCacheFixture : public StreamFixture
{
protected:
    void TearDown() override
    {
        StopLog();
        StreamFixture::TearDown();
    }

    // Code records stride bytes apart: the code at codeOffset, the market at marketOffset.
    static std::vector<char> CodeRecords(const std::vector<Code>& codes, int stride, int codeOffset = 16,
                                         int marketOffset = 72)
    {
        std::vector<char> bytes(codes.size() * static_cast<std::size_t>(stride) + 88, 0);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            char* record = bytes.data() + i * static_cast<std::size_t>(stride);
            std::strncpy(record + codeOffset, codes[i].first, 15);
            const std::int32_t market = codes[i].second;
            std::memcpy(record + marketOffset, &market, sizeof(market));
        }
        return bytes;
    }

    template <class Record>
    static std::vector<char> Bytes(const std::vector<Record>& records)
    {
        std::vector<char> bytes(records.size() * sizeof(Record));
        if (!records.empty())
            std::memcpy(bytes.data(), records.data(), bytes.size());
        return bytes;
    }

    // The zeroed API record of a code with its market, code, date and time.
    template <class Record>
    static Record ApiRecord(const char* code, int market, int time, int date = 20240603)
    {
        Record r;
        std::memset(&r, 0, sizeof(r));
        r.market = market;
        std::strncpy(r.code, code, sizeof(r.code) - 1);
        r.date = date;
        r.time = time;
        return r;
    }

    // An answer of one group whose head gives headCount, delivered on the API's data thread.
    static void PushCounted(CTZ_DCMarketServer* server, int apiKind, int subKind, std::uint32_t headCount,
                            std::int64_t tag, const std::vector<char>& records, std::uint32_t stride)
    {
        std::vector<char> data(sizeof(MDAPI_DataBlock) + records.size());
        MDAPI_DataBlock block;
        std::memset(&block, 0, sizeof(block));
        block.requestId = tag;
        block.recordCount = static_cast<std::uint32_t>(records.size() / stride);
        block.recordStride = stride;
        block.records = data.data() + sizeof(block);
        std::memcpy(data.data(), &block, sizeof(block));
        std::memcpy(data.data() + sizeof(block), records.data(), records.size());
        quotewire::testing::pushData(server->ServiceHandle(),
                                     MDAPI_AnsHead{server->ServiceHandle(), subKind, apiKind, headCount, 0},
                                     MDAPI_AnsLayout{1, sizeof(MDAPI_DataBlock)}, data);
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // The raw copy-out of a data type: count records in one buffer of the library.
    struct RawCopy
    {
        int result = 0;
        int count = 0;
        std::vector<char> bytes;   // count records
    };

    static RawCopy GetRaw(CTZ_DCMarketServer* server, int dataType, std::vector<char>& codes, std::size_t recordSize)
    {
        RawCopy copy;
        char* out = nullptr;
        copy.result = TZ_DCMarketGetMaintianData(server->ServiceHandle(), dataType, out, copy.count, 0, codes.data(), 1,
                                                 TICKDATA_DEFAULT);
        if (out && copy.count > 0)
            copy.bytes.assign(out, out + static_cast<std::size_t>(copy.count) * recordSize);
        void* buffer = out;
        TZ_MarketReleaseData(buffer, true);
        return copy;
    }

    // The lines the library logs from now on, at every level, go to a folder of the test.
    void StartLog()
    {
        m_logFolder = std::make_unique<testkit::TempFolder>();
        auto& manager = zsummer::log4z::ILog4zManager::getRef();
        const std::string path = m_logFolder->path().toStdString() + "/";
        ASSERT_TRUE(manager.setLoggerPath(MarketLog::Id(), path.c_str()));
        ASSERT_TRUE(manager.setLoggerLevel(MarketLog::Id(), zsummer::log4z::LOG_LEVEL_TRACE));
        manager.start();
    }

    // What was logged since StartLog, as UTF-8.
    QByteArray LoggedText()
    {
        QByteArray text;
        if (!m_logFolder)
            return text;
        zsummer::log4z::ILog4zManager::getRef().flush();
        for (const QString& name : QDir(m_logFolder->path()).entryList({"market_*.log"})) {
            QFile log(m_logFolder->file(name));
            if (log.open(QIODevice::ReadOnly))
                text += log.readAll();
        }
        return text;
    }

    void StopLog()
    {
        if (!m_logFolder)
            return;
        auto& manager = zsummer::log4z::ILog4zManager::getRef();
        manager.flush();
        manager.stop();
        manager.setLoggerPath(MarketLog::Id(), "./log/");
        manager.setLoggerLevel(MarketLog::Id(), zsummer::log4z::LOG_LEVEL_DEBUG);
        m_logFolder.reset();
    }

    std::unique_ptr<testkit::TempFolder> m_logFolder;
};
