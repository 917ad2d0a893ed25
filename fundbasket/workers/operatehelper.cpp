/*
 * Passes the parent to QObject; the class holds no state.
 */
#include "fundbasket/workers/operatehelper.h"

OperateHelper::OperateHelper(QObject* parent)
    : QObject(parent)
{
}
