/*
 * Linear lookups over short pair lists, where the first match wins; an unlisted data type is
 * requested as kind 4, an unlisted answer kind turns into -1.
 */
#include "quotefeed/MarketKindTable.h"

MarketKindTable::MarketKindTable(Pairs requestKinds, Pairs plainKinds, Pairs seriesKinds, Pairs derivedKinds)
    : m_requestKinds(requestKinds)
    , m_answerKinds{plainKinds, seriesKinds, derivedKinds}
    , m_subKinds(derivedKinds.size() > 0 ? 3 : 2)
{
}

int MarketKindTable::ApiKindOf(int dataType) const
{
    return Find(m_requestKinds, dataType, 4);
}

void MarketKindTable::DataTypeOf(int apiKind, int subKind, int& dataType) const
{
    // With an empty derived list m_subKinds is 2, so sub-kind 2 stops here.
    if (subKind < 0 || subKind >= m_subKinds)
        return;
    dataType = Find(m_answerKinds[subKind], apiKind, -1);
}

int MarketKindTable::Find(const std::vector<std::pair<int, int>>& pairs, int from, int missing)
{
    for (const auto& [key, value] : pairs)
        if (key == from)
            return value;
    return missing;
}
