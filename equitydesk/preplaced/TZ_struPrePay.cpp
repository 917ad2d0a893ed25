/*
 * Gives code that handles one leg references and pointers straight into the record, so writes
 * through them change the record itself, which must outlive them.
 */
#include "equitydesk/preplaced/TZ_struPrePay.h"

#include "platform/win32/CodePage.h"

namespace {
// 292 - 92 = 200, so condition1 at byte 124 leads to condition2 at 324; both legs must keep the
// same field order and sizes.
constexpr std::ptrdiff_t kLeg2Offset = offsetof(TZ_struPrePay, triggerText2) - offsetof(TZ_struPrePay, triggerText1);
static_assert(kLeg2Offset == 200);

template <typename T>
T& at(TZ_struPrePay& record, T& leg1Field, int leg)
{
    if (leg == 0)
        return leg1Field;
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(&leg1Field) + kLeg2Offset);
}
} // namespace

// Request keys and entrust numbers lie outside the repeated block, 4 and 24 bytes apart, so they
// are picked by name.
PrePayLeg::PrePayLeg(TZ_struPrePay& r, int leg)
    : triggerText(at(r, r.triggerText1, leg)), condition(at(r, r.condition1, leg)),
      triggerPrice(at(r, r.triggerPrice1, leg)), priceText(at(r, r.priceText1, leg)),
      direction(at(r, r.direction1, leg)), directionText(at(r, r.directionText1, leg)),
      priceType(at(r, r.priceType1, leg)), orderPrice(at(r, r.orderPrice1, leg)),
      priceLevel(at(r, r.priceLevel1, leg)), quantityText(at(r, r.quantityText1, leg)),
      state(at(r, r.state1, leg)), stateText(at(r, r.stateText1, leg)),
      requestKey(leg == 0 ? r.requestKey1 : r.requestKey2), entrustNo(leg == 0 ? r.entrustNo1 : r.entrustNo2)
{
}

// Leaves leg2Enabled, requestKey2 and entrustNo2 as they are.
void clearLeg2(TZ_struPrePay& record)
{
    for (char* text : {record.triggerText2, record.directionText2, record.priceText2, record.quantityText2,
                       record.stateText2})
        win32::copyGbk(text, 32, QStringLiteral("-"));
    record.condition2 = 0;
    record.triggerPrice2 = 0;
    record.direction2 = 0;
    record.priceType2 = 0;
    record.orderPrice2 = 0;
    record.priceLevel2 = 0;
    record.state2 = 0;
}
