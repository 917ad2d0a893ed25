#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

// How one market's server maps its data types to the API kinds of its requests, and the
// API kinds of the answers (per sub-kind) back to data types.
class MarketKindTable
{
public:
    using Pairs = std::initializer_list<std::pair<int, int>>;

    // Requests: data type -> API kind. Answers: API kind -> data type for sub-kind 0 (plain
    // data), 1 (series) and 2 (derived data); a market without derived data gives none.
    MarketKindTable(Pairs requestKinds, Pairs plainKinds, Pairs seriesKinds, Pairs derivedKinds = {});

    // The API kind of a data type's requests; a data type not listed goes as kind 4.
    int ApiKindOf(int dataType) const;
    // The data type of an answer, -1 when the table does not know it; a sub-kind the market
    // does not use leaves the data type as the caller set it.
    void DataTypeOf(int apiKind, int subKind, int& dataType) const;

private:
    static int Find(const std::vector<std::pair<int, int>>& pairs, int from, int missing);

    std::vector<std::pair<int, int>> m_requestKinds;
    std::vector<std::pair<int, int>> m_answerKinds[3];
    int m_subKinds;   // sub-kinds this market uses: 2, or 3 with derived data
};
