/*
 * Keeps the simulated sites in a list and the links to them in a map, each link naming its site by
 * list index. connect() matches a request against the list and stores a link; setUp() and kill()
 * mark links dead but leave them in the map, and remove() erases them. No callback is run and no
 * lock is taken here: the caller gets ids or a guard to act on.
 */
#include "SiteTable.h"

namespace sim {

// Ids go on counting across a reset, so an id from before it cannot match a new link.
void SiteTable::reset(const std::vector<Site>& sites)
{
    m_sites = sites;
    m_links.clear();
}

ConnectResult SiteTable::connect(const std::string& address, int port, SiteKind kind,
                                 std::function<void(const LinkEvent&)> onEvent)
{
    ConnectResult result;
    for (std::size_t i = 0; i < m_sites.size(); ++i) {
        const Site& site = m_sites[i];
        // The kind is part of the match, so a trade request to a market site's address and port
        // ends in the refusal after the loop.
        if (site.address != address || site.port != port || site.kind != kind)
            continue;
        result.delayMs = site.delayMs;
        if (!site.up) {
            result.text = "连接被拒绝";
            return result;
        }
        if (site.silent) {
            result.text = "连接超时";
            return result;
        }
        Link link;
        // Counting starts at 1, which leaves 0 to mean no link.
        link.id = ++m_nextLink;
        link.site = i;
        link.kind = kind;
        link.onEvent = std::move(onEvent);
        result.ok = true;
        result.link = link.id;
        m_links.emplace(link.id, std::move(link));
        return result;
    }
    result.text = "连接被拒绝";
    return result;
}

bool SiteTable::setUp(const std::string& address, int port, bool up, std::vector<LinkId>& lost)
{
    bool found = false;
    for (std::size_t i = 0; i < m_sites.size(); ++i) {
        Site& site = m_sites[i];
        if (site.address != address || site.port != port)
            continue;
        found = true;
        site.up = up;
        if (up)
            continue;
        // Links already dead are passed over, so an id is not reported lost twice. Ids are
        // appended to whatever lost already holds.
        for (auto& [id, link] : m_links) {
            if (link.site == i && link.alive) {
                link.alive = false;
                lost.push_back(id);
            }
        }
    }
    return found;
}

bool SiteTable::setSilent(const std::string& address, int port, bool silent)
{
    bool found = false;
    for (Site& site : m_sites) {
        if (site.address == address && site.port == port) {
            site.silent = silent;
            found = true;
        }
    }
    return found;
}

bool SiteTable::silent(LinkId id) const
{
    const Site* site = siteOf(id);
    return site && site->silent;
}

bool SiteTable::kill(LinkId id)
{
    Link* link = find(id);
    if (!link || !link->alive)
        return false;
    link->alive = false;
    return true;
}

std::shared_ptr<CallbackGuard> SiteTable::remove(LinkId id)
{
    auto it = m_links.find(id);
    if (it == m_links.end())
        return nullptr;
    // Copied before the erase, because the map entry's own reference goes with it.
    std::shared_ptr<CallbackGuard> guard = it->second.guard;
    m_links.erase(it);
    return guard;
}

SiteTable::Link* SiteTable::find(LinkId id)
{
    auto it = m_links.find(id);
    return it == m_links.end() ? nullptr : &it->second;
}

const SiteTable::Link* SiteTable::find(LinkId id) const
{
    auto it = m_links.find(id);
    return it == m_links.end() ? nullptr : &it->second;
}

bool SiteTable::alive(LinkId id) const
{
    const Link* link = find(id);
    return link && link->alive;
}

int SiteTable::delay(LinkId id) const
{
    const Link* link = find(id);
    return link && link->alive ? m_sites[link->site].delayMs : -1;
}

const Site* SiteTable::siteOf(LinkId id) const
{
    const Link* link = find(id);
    return link ? &m_sites[link->site] : nullptr;
}

std::vector<LinkId> SiteTable::links() const
{
    std::vector<LinkId> ids;
    for (const auto& [id, link] : m_links)
        ids.push_back(id);
    return ids;
}

} // namespace sim
