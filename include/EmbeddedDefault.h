#pragma once

#include <memory>

// The simulation's implementation of a layer's far side, made once and kept for the whole run
// (never destroyed: the layer's threads may still call it while the process ends), and put in
// through the layer's own install call unless it is the one installed already.
template <class Implementation>
class EmbeddedDefault
{
public:
    static const std::shared_ptr<Implementation>& instance()
    {
        static const auto* held = new std::shared_ptr<Implementation>(std::make_shared<Implementation>());
        return *held;
    }

    template <class Interface>
    static void install(std::shared_ptr<Interface> (*installed)(), void (*put)(std::shared_ptr<Interface>))
    {
        if (installed() != instance())
            put(instance());
    }
};
