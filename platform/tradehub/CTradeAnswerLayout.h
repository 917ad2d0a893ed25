#pragma once

// The records that the terminal reads from each part of a trade function's answer: a part
// is handed out only when it holds records of exactly that size, whichever back end
// answered, since every reader steps through count records of its own record.
class CTradeAnswerLayout
{
public:
    // The record size read from that part of the function's answers; 0 for a function or
    // part the terminal does not know (then only the part's own size and bytes are checked).
    static int recordSize(int functionId, int part);
};
