/*
 * Measures how fast a list of trade sites answers, over one link per site. start() registers the
 * probes under m_lock and connects them outside it; from then on the link callbacks drive a loop
 * of onConnected, sendProbe and onProbeAnswer or onProbeTimeout, which schedule the next
 * sendProbe. Callbacks carry a probe id and look it up in m_probes, so those of a replaced or
 * ended test find nothing and do nothing. record.rating doubles as the state: -2 connecting, 4
 * linked but unrated, -1 failed or lost, 0 timed out, 1 to 3 rated.
 */
#include "platform/tradelink/CTradeSpeedTester.h"

#include "platform/tradelink/CTradeLinkManager.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"

#include <QString>
#include <algorithm>
#include <cstring>

namespace {

// The address may fill its array without a terminator, so strnlen bounds the read.
std::string siteAddress(const CTZDCTradeServerInfo& site)
{
    return win32::gbkToUtf8(std::string(site.address, strnlen(site.address, sizeof site.address)));
}

// The bounds are in milliseconds: 199 rates 1, 200 and 500 rate 2, 501 rates 3.
void rate(TradeSpeedTestRecord& record, int delay)
{
    record.delay = delay;
    const char* text = "差";
    record.rating = 3;
    if (delay < 200) {
        record.rating = 1;
        text = "良好";
    } else if (delay <= 500) {
        record.rating = 2;
        text = "一般";
    }
    // Cleared first so that no bytes of a longer earlier text stay behind the new one.
    std::memset(record.ratingText, 0, sizeof record.ratingText);
    win32::copyGbk(record.ratingText, sizeof record.ratingText, QString::fromUtf8(text));
}

// Closed outside the lock: the far side waits for the links' running callbacks.
void disconnectAll(const std::vector<tradelink::LinkId>& links)
{
    const auto far = tradelink::serverLink();
    for (tradelink::LinkId link : links)
        if (far)
            far->disconnect(link);
}

} // namespace

CTradeSpeedTester::CTradeSpeedTester()
{
    std::memset(&m_notifyHead, 0, sizeof m_notifyHead);
    m_notifyHead.size = ANSWER_HEAD_SIZE;
    m_notifyHead.id = TRADE_SPEED_DATA_TYPE;
    m_notifyHead.result = 0;
}

std::string CTradeSpeedTester::siteKey(const CTZDCTradeServerInfo& site)
{
    return siteAddress(site) + ":" + std::to_string(site.port);
}

// The links are closed outside the lock: the far side waits for their running callbacks.
std::vector<tradelink::LinkId> CTradeSpeedTester::takeLinks()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<tradelink::LinkId> links;
    for (auto& entry : m_probes) {
        if (entry.second.link)
            links.push_back(entry.second.link);
    }
    // Emptied before the caller closes the links, so a callback that runs during the disconnect
    // finds no probe to change.
    m_probes.clear();
    return links;
}

// Relies on the map's order: start() numbers the sites in list order, so walking by id gives the
// order of the request. The same sites in another order, or a record that differs in a single
// byte, count as a new list.
bool CTradeSpeedTester::sameSites(const CTZDCTradeServerInfo* sites, int count) const
{
    if (static_cast<int>(m_probes.size()) != count)
        return false;
    int i = 0;
    for (const auto& entry : m_probes) {
        if (std::memcmp(&entry.second.record.site, &sites[i++], sizeof(CTZDCTradeServerInfo)) != 0)
            return false;
    }
    return true;
}

void CTradeSpeedTester::start(const CTZDCTradeServerInfo* sites, int count, HWND window, UINT message)
{
    // The dialogs repeat their request every few seconds; a request for the very sites under
    // test keeps their measurements running instead of starting them over.
    std::vector<std::pair<int, CTZDCTradeServerInfo>> retried;
    bool same = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        same = sameSites(sites, count);
        if (same) {
            m_window = window;
            m_message = message;
            // Sites that failed are tried again; the others go on being measured.
            for (auto& entry : m_probes) {
                Probe& probe = entry.second;
                // Resetting the rating to -2 under the lock keeps a second request that arrives
                // meanwhile from connecting the same probe twice.
                if (probe.link == 0 && probe.record.rating == -1) {
                    probe.record.rating = -2;
                    probe.record.delay = 0;
                    retried.emplace_back(entry.first, probe.record.site);
                }
            }
        }
    }
    if (same) {
        // connect() takes m_lock itself, so it works from copies after the lock is released.
        for (const auto& entry : retried)
            connect(entry.first, entry.second);
        return;
    }
    disconnectAll(takeLinks());

    std::vector<std::pair<int, CTZDCTradeServerInfo>> started;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_window = window;
        m_message = message;
        for (int i = 0; i < count; ++i) {
            Probe probe;
            // Zeroes the padding too, since the records are later handed out as raw bytes.
            std::memset(&probe.record, 0, sizeof probe.record);
            probe.record.site = sites[i];
            probe.record.rating = -2;
            probe.record.delay = 0;
            const int id = m_nextProbeId++;
            m_probes[id] = probe;
            started.emplace_back(id, sites[i]);
        }
    }
    for (const auto& entry : started)
        connect(entry.first, entry.second);
}

// Connects without holding m_lock, so the probe has to be looked up again once the outcome is
// known.
void CTradeSpeedTester::connect(int probeId, const CTZDCTradeServerInfo& site)
{
    const auto far = tradelink::serverLink();
    const tradelink::ConnectOutcome result = tradelink::connectThrough(
        far.get(), siteAddress(site), site.port, [this, probeId](tradelink::LinkId) { onLinkLost(probeId); });
    std::unique_lock<std::mutex> lock(m_lock);
    auto found = m_probes.find(probeId);
    if (found == m_probes.end()) {
        // Replaced while connecting.
        lock.unlock();
        // No probe holds this link, so takeLinks() would not find it; it has to be closed here.
        if (result.ok)
            far->disconnect(result.link);
        return;
    }
    Probe& probe = found->second;
    if (!result.ok) {
        // The dialogs ask again every 2 s: a site that stays down is told of once.
        if (m_downSites.insert(siteKey(site)).second)
            CTradeLinkManager::log(4, "测速:连接服务器失败[%s:%d]...", siteAddress(site).c_str(), site.port);
        probe.record.rating = -1;
        probe.record.delay = -1;
        postResult();
        return;
    }
    probe.link = result.link;
    // onConnected() locks m_lock, which is still held here, so it goes through the link's delivery
    // instead of being called directly.
    far->deliver(result.link, [this, probeId] { onConnected(probeId); });
}

void CTradeSpeedTester::onConnected(int probeId)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_probes.find(probeId);
        // A link lost before this callback ran has already set -1, and that result must stand.
        if (found == m_probes.end() || found->second.record.rating != -2)
            return;
        found->second.record.rating = 4;
        found->second.record.delay = 0;
        const CTZDCTradeServerInfo& site = found->second.record.site;
        if (m_downSites.erase(siteKey(site)) > 0)
            CTradeLinkManager::log(2, "测速:服务器已恢复连接[%s:%d]", siteAddress(site).c_str(), site.port);
    }
    // Called after the block above has released m_lock, because sendProbe() locks it again.
    sendProbe(probeId);
}

void CTradeSpeedTester::onLinkLost(int probeId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_probes.find(probeId);
    if (found == m_probes.end())
        return;
    Probe& probe = found->second;
    if (m_downSites.insert(siteKey(probe.record.site)).second)
        CTradeLinkManager::log(4, "测速:服务器链接断开[%s:%d]...", siteAddress(probe.record.site).c_str(),
                               probe.record.site.port);
    // Link 0 together with rating -1 is what start() looks for when it retries failed sites.
    probe.link = 0;
    probe.sent = false;
    probe.record.rating = -1;
    probe.record.delay = -1;
    postResult();
}

// A probe travels to the site and back: the answer comes after twice the site's delay.
void CTradeSpeedTester::sendProbe(int probeId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_probes.find(probeId);
    if (found == m_probes.end())
        return;
    Probe& probe = found->second;
    // One probe at a time per link; a failed or lost site gets none until start() has reconnected
    // it.
    if (probe.sent || probe.record.rating < 0 || !probe.link)
        return;
    const auto far = tradelink::serverLink();
    if (!far)
        return;
    const int oneWay = std::max(0, far->linkDelay(probe.link));
    probe.sent = true;
    probe.finished = false;
    probe.sentAt = win32::tickCount64();
    const std::uint64_t round = ++probe.round;
    // The last argument is extra delay on top of the link's own. At 80 ms one way the answer gets
    // 80 more, 160 in all, and the time-out 14920 more, 15000 in all.
    far->deliver(probe.link, [this, probeId, round] { onProbeAnswer(probeId, round); }, oneWay);
    far->deliver(probe.link, [this, probeId, round] { onProbeTimeout(probeId, round); },
                     std::max(0, probeTimeoutMs - oneWay));
}

CTradeSpeedTester::Probe* CTradeSpeedTester::waitingProbe(int probeId, std::uint64_t round)
{
    auto found = m_probes.find(probeId);
    if (found == m_probes.end())
        return nullptr;
    Probe& probe = found->second;
    // The first of answer and time-out clears sent, which turns the other away. Once the next
    // probe has left, sent is true again and only the round number tells the old time-out from the
    // new one.
    if (probe.round != round || !probe.sent || probe.finished || probe.record.rating < 0)
        return nullptr;
    return &probe;
}

void CTradeSpeedTester::onProbeAnswer(int probeId, std::uint64_t round)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Probe* waiting = waitingProbe(probeId, round);
    if (!waiting)
        return;
    Probe& probe = *waiting;
    const std::uint64_t now = win32::tickCount64();
    // The delay is half of this: a round trip of 390 ms is recorded as 195 and rates 1. A clock
    // that has not advanced gives 0 instead of wrapping around.
    const std::uint64_t roundTrip = now > probe.sentAt ? now - probe.sentAt : 0;
    probe.sent = false;
    probe.finished = true;
    rate(probe.record, static_cast<int>(roundTrip / 2));
    postResult();
    scheduleNextProbe(probeId, probe);
}

void CTradeSpeedTester::onProbeTimeout(int probeId, std::uint64_t round)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Probe* waiting = waitingProbe(probeId, round);
    if (!waiting)
        return;
    Probe& probe = *waiting;
    probe.sent = false;
    probe.finished = true;
    // 0 is not negative, so the link stays in use and sendProbe() goes on probing the site.
    probe.record.rating = 0;
    probe.record.delay = -1;
    std::memset(probe.record.ratingText, 0, sizeof probe.record.ratingText);
    win32::copyGbk(probe.record.ratingText, sizeof probe.record.ratingText, QString::fromUtf8("超时"));
    postResult();
    scheduleNextProbe(probeId, probe);
}

// The next probe leaves about 3 s after this one was rated.
void CTradeSpeedTester::scheduleNextProbe(int probeId, const Probe& probe)
{
    const auto far = tradelink::serverLink();
    if (!far)
        return;
    // The link's own delay is taken off the interval: at 80 ms one way the extra wait is 2920 ms.
    // Above 3000 ms it stays at 0.
    const int oneWay = std::max(0, far->linkDelay(probe.link));
    far->deliver(probe.link, [this, probeId] { sendProbe(probeId); }, std::max(0, probeIntervalMs - oneWay));
}

// Callers hold m_lock, which guards the window and message. The message says only that something
// changed; the figures come from results(). It is handled after this call returns, so it must
// point to a member and not to a local.
void CTradeSpeedTester::postResult()
{
    if (m_window)
        PostMessage(m_window, m_message, reinterpret_cast<WPARAM>(&m_notifyHead), 0);
}

// Returns copies in the order of the requested sites, including those not yet rated.
std::vector<TradeSpeedTestRecord> CTradeSpeedTester::results() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<TradeSpeedTestRecord> records;
    records.reserve(m_probes.size());
    for (const auto& entry : m_probes)
        records.push_back(entry.second.record);
    return records;
}

// With the map empty, a later start() for the same sites builds new probes instead of keeping old
// ones.
void CTradeSpeedTester::end()
{
    disconnectAll(takeLinks());
}
