#pragma once

// The module's records that cross threads by value in queued signals, registered under the
// names the signals use: "ETFMonitor", "QList<ETFMonitor>", "BasketListInfo",
// "QList<BasketListInfo>", "UiBasketSet", "QList<QString>" and "CostRecord". The record types are
// unregistered again when the module unloads.
class ModuleMetaTypes
{
public:
    // Safe to call from every message bridge; registers once.
    static void registerAll();
    // The names, in order of registration.
    static const char* const Names[7];
};
