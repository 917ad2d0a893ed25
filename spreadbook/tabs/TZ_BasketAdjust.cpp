#include "spreadbook/tabs/TZ_BasketAdjust.h"
