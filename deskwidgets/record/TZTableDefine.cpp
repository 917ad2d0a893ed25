/*
 * Turns a log's message kind into display text from a fixed code table held by one process-wide
 * instance.
 */
#include "deskwidgets/record/TZTableDefine.h"

namespace deskwidgets {

TZTableDefine* TZTableDefine::getInstance()
{
    static TZTableDefine instance;
    return &instance;
}

QString TZTableDefine::messageTypeToString(char messageType) const
{
    static const CodeText table[] = {
        {0, "登录"}, {1, "登出"}, {2, "发送委托"}, {3, "查询"}, {7, "下单应答"},
    };
    // The signed cast gives codes from 128 up the same negative value whether plain char is signed
    // or not.
    return textOf(table, static_cast<signed char>(messageType));
}

} // namespace deskwidgets
