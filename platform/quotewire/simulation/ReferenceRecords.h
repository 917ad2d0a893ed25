#pragma once

#include "include/MarketRecords.h"
#include "include/NewIssueRecords.h"
#include "platform/quotewire/MDApiReference.h"
#include "platform/simexchange/ConvertibleBond.h"
#include "platform/simexchange/EtfBasket.h"
#include "platform/simexchange/Instrument.h"
#include "platform/simexchange/NewIssue.h"

namespace quotewire {

// The API's reference-data records made from the exchange's reference data: texts to GBK
// (bond names stay UTF-8, as that list carries them), prices as the records give them.
class ReferenceRecords
{
public:
    static MarketCodeItem codeItem(const sim::Instrument& instrument);
    // A new issue's subscription code as a code-list item, so that it can be entered.
    static MarketCodeItem codeItem(const sim::NewIssue& issue);
    // bond: the convertible bond behind a bond instrument, or null.
    static MDAPI_StockBasicInfo stockBasic(const sim::Instrument& instrument, int tradingDate,
                                           const sim::ConvertibleBond* bond);
    static MDAPI_FutureBasicInfo futureBasic(const sim::Instrument& instrument, int tradingDate);
    // underlyingPrevClose x10000; 0 when the underlying is unknown.
    static MDAPI_OptionBasicInfo optionBasic(const sim::Instrument& instrument, int tradingDate,
                                             std::int64_t underlyingPrevClose);
    static MDAPI_HKStockBasicInfo hkBasic(const sim::Instrument& instrument);
    static MDAPI_SZETFHead szEtfHead(const sim::EtfBasket& basket);
    static MDAPI_SHETFHead shEtfHead(const sim::EtfBasket& basket);
    static MDAPI_SZETFComponent szEtfComponent(const sim::EtfComponent& component);
    static MDAPI_SHETFComponent shEtfComponent(const sim::EtfComponent& component);
    static MDAPI_CBItem cbItem(const sim::ConvertibleBond& bond);
    static CTZDCM_PurchaseOfNewData newIssue(const sim::NewIssue& issue);
};

} // namespace quotewire
