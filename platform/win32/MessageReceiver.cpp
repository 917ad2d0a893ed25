/*
 * Gives the destructor its one out-of-line definition, as casts across modules need.
 */
#include "platform/win32/MessageReceiver.h"

namespace win32 {

MessageReceiver::~MessageReceiver() = default;

} // namespace win32
