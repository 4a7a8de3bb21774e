// Instances for the fuzz targets, opened and closed through the effect record as a host does, so
// the dispatcher's bindings are part of what is fuzzed.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "test_plugins.h"
#include "velmorax.h"
#include "vst2_binding.h"

namespace fuzz {

// Answers the version handshake; every other host call is a no-op.
inline intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Sixteen parameters, or the five MPE roles with a lock on the first parameter.
enum class Target { Velmorax, Mpe };

inline mpc::Plugin* makeVelmorax() { return new Velmorax(); }
inline mpc::Plugin* makeMpe() {
    auto* plugin = new testfx::MpePlugin();
    plugin->setParameterPlain(plugin->lockSwitchA(), 1.0f);
    plugin->setLockMasks({1});
    return plugin;
}

class Instance {
public:
    explicit Instance(Target target)
        : effect_(mpc::vst2::createInstance(quietHost,
                                            target == Target::Velmorax ? makeVelmorax : makeMpe)) {
        if (effect_ == nullptr) std::abort();
    }
    ~Instance() { dispatch(effClose, 0, 0, nullptr); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr) {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, 0.0f);
    }
    mpc::Plugin& plugin() { return *static_cast<mpc::Plugin*>(effect_->object); }

    // Every cell must hold a value in 0..1 whatever the host sent.
    void checkCells() {
        mpc::Plugin& p = plugin();
        for (int32_t i = 0; i < p.numParams(); ++i) {
            const float v = p.cellValue(i);
            if (!(v >= 0.0f && v <= 1.0f)) std::abort();
        }
    }

private:
    AEffect* effect_;
};

}  // namespace fuzz
