#include "quotefeed/MarketNotifyRecords.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

struct RecordTable
{
    std::mutex mutex;
    std::map<std::pair<int, int>, std::unique_ptr<AnswerHead>> records;   // (data type, result)
};

// Never destroyed: a message may still be queued while the process unloads the library.
RecordTable& table()
{
    static RecordTable* records = new RecordTable;
    return *records;
}

} // namespace

const AnswerHead* MarketNotifyRecords::ForDataType(int dataType, int result)
{
    RecordTable& records = table();
    std::lock_guard<std::mutex> guard(records.mutex);
    std::unique_ptr<AnswerHead>& record = records.records[{dataType, result}];
    if (!record) {
        record = std::make_unique<AnswerHead>();
        std::memset(record.get(), 0, sizeof(AnswerHead));
        record->size = ANSWER_HEAD_SIZE;
        record->id = dataType;
        record->result = result;
    }
    return record.get();
}
