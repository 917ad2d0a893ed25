#include "frame/status/TZ_QTabHoldFuture.h"

// a futures account has no fourth figure: the pair is cleared, so that nothing of an earlier
// account type stays under it
const HoldingsLayout TZ_QTabHoldFuture::kLayout = {
    10113, 130301, 154,
    {{"当前权益:", 82}, {"可用保证金:", 42}, {"平仓盈亏:", 106}, {"", -1}},
};
