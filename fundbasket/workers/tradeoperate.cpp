#include "fundbasket/workers/tradeoperate.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/logcategories.h"
#include "include/AnswerHead.h"

TradeOperate::TradeOperate(HWND replyWindow)
    : m_hWnd(replyWindow)
{
}

TradeOperate::~TradeOperate()
{
    // the order requests are written and grown by the worker, so it frees them
    delete[] m_pEntrustReq;
    m_pEntrustReq = nullptr;
    qCDebug(logNormal) << "delete TradeOperate";
}

void TradeOperate::startOperate()
{
    qCDebug(logNormal) << "TradeOperate started";
}

void TradeOperate::newTradeMessage(QByteArray msg)
{
    AnswerHead head;
    if (!DataManager::readAnswer(msg, head))
        return;
    ++m_nTradeMessages;
    qCDebug(logNormal) << "trade answer" << head.id << "result" << head.result;
}

int TradeOperate::messageBox(const QString& text, QMessageBox::StandardButtons buttons)
{
    qCInfo(logNormal) << "question to the user:" << text << "buttons" << int(buttons) << "answered Cancel";
    return QMessageBox::Cancel;
}
