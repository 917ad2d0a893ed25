#pragma once

// The combination position manager: named positions of one fund account, their baskets and
// orders. The frame opens it after the trade connection and closes it first at shutdown.

// Opens the manager; 0 on success. A second open while open changes nothing and returns 0.
int TZ_COMPOS_Init();
// Closes the manager; 0 on success, -1 when it was not open.
int TZ_COMPOS_UnInit();
// True between TZ_COMPOS_Init and TZ_COMPOS_UnInit.
bool TZ_COMPOS_IsInit();
