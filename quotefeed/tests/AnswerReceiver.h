/*
 * Lets a test stand in for a widget: its handle goes into a request, and the native event hook
 * collects the answers in order of arrival.
 */
#pragma once

#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/Win32.h"

#include <QByteArray>
#include <QWidget>

#include <cstring>
#include <vector>

// A window that copies the record of every WM_MARKET_ANSWER it receives, as the widgets do.
class AnswerReceiver : public QWidget
{
public:
    std::vector<AnswerHead> answers;

    HWND handle() { return win32::handleOf(this); }

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_MARKET_ANSWER)
            return false;
        AnswerHead head;
        // wParam holds the address of the record, so the copy is made while the message is
        // handled.
        std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof(head));
        answers.push_back(head);
        *result = 0;
        return true;
    }
};
