#pragma once

#include "platform/tradehub/CTZTradeNormal.h"

// Asks the business core whether a normal trade account is logged in; nothing else.
class LoginStatusQuery : public CTZTradeNormal
{
public:
    // Loads the account list of the trade base.
    LoginStatusQuery();

    // True when the list holds a current account entry with its account record.
    bool isLoggedIn() const;
};
