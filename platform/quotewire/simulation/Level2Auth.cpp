/*
 * Answers an entitlement request without waiting: the verdict is settled at once from the account
 * text, then handed to the exchange to deliver over the service's current link. The engine's
 * generation number travels with it, so an answer for a connection that has since ended is
 * dropped.
 */
#include "platform/quotewire/simulation/Level2Auth.h"

#include "platform/quotewire/simulation/ExchangeAccess.h"
#include "platform/quotewire/MDApiReference.h"
#include "platform/quotewire/QuoteWireEngine.h"
#include "platform/simexchange/SimExchange.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quotewire {

bool Level2Auth::request(int service, const Level2AuthPayload* payload)
{
    QuoteWireEngine& engine = QuoteWireEngine::instance();
    if (!payload)
        return false;
    sim::LinkId link = 0;
    std::uint64_t generation = 0;
    if (!engine.currentLink(service, link, generation)) {
        engine.log(3, "Level2鉴权请求失败，服务未连接");
        return false;
    }
    sim::SimExchange* venue = ExchangeAccess::venue();
    if (!venue)
        return false;

    MDAPI_AnsLevel2Auth answer;
    std::memset(&answer, 0, sizeof(answer));
    // The account may fill its array without a terminator, hence the bounded length.
    const std::size_t length = strnlen(payload->account, sizeof(payload->account));
    std::memcpy(answer.account, payload->account, std::min(length, sizeof(answer.account) - 1));
    // A refusal is still sent as an answer, so the caller gets true and learns of it from
    // `result`.
    answer.result = length > 0 ? 0 : REFUSED;

    // Everything is captured by value; the delivery needs neither this frame nor the caller's
    // payload.
    const bool sent = venue->deliver(link, [service, generation, answer] {
        const MDAPI_AnsHead head{service, 0, MDAPI_KIND_LEVEL2_AUTH, 1, 0};
        const MDAPI_AnsLayout layout{1, sizeof(MDAPI_AnsLevel2Auth)};
        std::vector<char> data(sizeof(answer));
        std::memcpy(data.data(), &answer, sizeof(answer));
        QuoteWireEngine::instance().postAnswer(service, generation, head, layout, std::move(data));
    });
    // The payload holds the member's phone numbers: they stay out of the log.
    engine.log(1, sent ? "发送Level2鉴权请求" : "发送Level2鉴权请求失败，连接已断开");
    return sent;
}

} // namespace quotewire
