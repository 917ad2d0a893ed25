#pragma once

#include "viewkit/record/TZTableDefine.h"

namespace deskwidgets {

// The value texts of the business record tables: the generic tables and the message types
// of the operation log. It lives in this namespace so that its symbols never meet those of
// the generic library's class of the same name in one process.
class TZTableDefine final : public ::TZTableDefine
{
public:
    static TZTableDefine* getInstance();

    // Only the low byte of a log's message kind counts: 263 reads as 7.
    QString messageTypeToString(char messageType) const;

private:
    TZTableDefine() = default;
    ~TZTableDefine() = default;
};

} // namespace deskwidgets
