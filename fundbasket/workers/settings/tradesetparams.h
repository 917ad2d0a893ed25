#pragma once

#include <QByteArray>

// The trade-setting parameters that the module reads (14: the price check, 15: the fees):
// the settings library's own unless a test installed others.
class TradeSetParams
{
public:
    virtual ~TradeSetParams() = default;

    static TradeSetParams& current();
    // nullptr goes back to the library's own; the caller keeps the object alive meanwhile.
    static void install(TradeSetParams* params);

    // The parameter's block as bytes; empty when the library hands out none.
    virtual QByteArray param(int parameter);
};
