#pragma once

#include "CallbackGuard.h"
#include "Site.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// The simulation's sites and the links connected to them. A link dies when its site goes
// down or when it is dropped; the owner then tells the link's callback once.
class SiteTable
{
public:
    struct Link
    {
        LinkId id = 0;
        std::size_t site = 0;     // index into the site list
        SiteKind kind = SiteKind::Market;
        std::function<void(const LinkEvent&)> onEvent;
        std::shared_ptr<CallbackGuard> guard = std::make_shared<CallbackGuard>();
        bool alive = true;
    };

    void reset(const std::vector<Site>& sites);
    const std::vector<Site>& sites() const { return m_sites; }

    // Refusal text in result when the site is unknown, of the other kind or down.
    ConnectResult connect(const std::string& address, int port, SiteKind kind,
                          std::function<void(const LinkEvent&)> onEvent);
    // Marks a site up or down; when it goes down, the ids of the links that died.
    bool setUp(const std::string& address, int port, bool up, std::vector<LinkId>& lost);
    // Makes a site hang (its links stay open, nothing is answered) or answer again.
    bool setSilent(const std::string& address, int port, bool silent);
    // Whether a link's site hangs.
    bool silent(LinkId id) const;
    // Marks a link dead (it stays known until removed, so that its Lost event can run).
    bool kill(LinkId id);
    // Forgets a link; its guard for the caller to close outside any lock.
    std::shared_ptr<CallbackGuard> remove(LinkId id);

    Link* find(LinkId id);
    const Link* find(LinkId id) const;
    bool alive(LinkId id) const;
    int delay(LinkId id) const;                 // -1 for a dead or unknown link
    const Site* siteOf(LinkId id) const;
    std::vector<LinkId> links() const;

private:
    std::vector<Site> m_sites;
    std::map<LinkId, Link> m_links;
    LinkId m_nextLink = 0;
};

} // namespace sim
