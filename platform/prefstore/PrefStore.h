#pragma once

// The user's trade settings (parameters and hot keys). The frame loads them once at
// start-up, before the login; the trading modules read them afterwards.

// Loads the trade settings; 0 on success. Loading again reloads them and returns 0.
int TZ_InitTrdSet();
// True once TZ_InitTrdSet has run.
bool TZ_IsTrdSetInit();
