#pragma once

// The process's network environment, started once before any connection is made and
// stopped after the last one closed. Calls nest: every start is matched by a stop, and the
// environment is up from the first start until the matching last stop.
class CTZ_NetEnvironment
{
public:
    // True when the environment is up after the call.
    static bool start_net_environment();
    // True when this stop matched a start; a stop without a start changes nothing.
    static bool stop_net_environment();

    static bool is_started();
};
