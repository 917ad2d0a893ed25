#pragma once

#include <QString>

// The style sheet that the trading windows set on their top-level window, followed by rules
// of their own. The pictures under ":/Img/" that it names come with the process that
// applies it.
QString TZ_QBiz_InitStyleSheet();
