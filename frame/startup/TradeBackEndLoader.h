#pragma once

#include <QString>

// Installs the back end that serves the trade functions: the adapter library that the program
// folder's configuration names (OEMSET.ini, [BackEnd] TradeAdapter, a file of the program
// folder), loaded by name and asked to register its functions. The library stays loaded for
// the rest of the run, since the functions it registered are called until the process ends.
class TradeBackEndLoader
{
public:
    static constexpr const char* kDefaultAdapter = "libtradesim.so";

    // The adapter's file name from the configuration file at configPath (the program
    // folder's OEMSET.ini when empty); the default when the key is missing.
    static QString AdapterName(QString configPath = QString());
    // Loads the named adapter from folder and calls its install function once; false, with
    // the reason in error, when the name is not a plain file name, the library does not load
    // or it has no install function.
    static bool Install(const QString& folder, const QString& adapter, QString& error);
};
