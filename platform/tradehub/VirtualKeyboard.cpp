/*
 * Casts the caller's opaque pointer back to the widget, which the first show creates, a close
 * merely hides for the next show, and only the delete function frees.
 */
#include "platform/tradehub/VirtualKeyboard.h"

#include "platform/tradehub/CVirtualSafeKeyboard.h"

int ShowOrCloseKeyboard(void*& keyboard, HWND owner, bool show)
{
    auto* widget = static_cast<CVirtualSafeKeyboard*>(keyboard);
    if (!show) {
        if (widget)
            widget->hide();
        return 0;
    }
    if (!widget) {
        widget = new CVirtualSafeKeyboard;
        keyboard = widget;
    }
    widget->showFor(owner);
    return 0;
}

void VirtualSafeKeyboardDeleteObject(void*& keyboard)
{
    delete static_cast<CVirtualSafeKeyboard*>(keyboard);
    keyboard = nullptr;
}
