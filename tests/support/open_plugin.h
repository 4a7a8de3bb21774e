// The base of the tests' own effects: mpc::Plugin with the constructor's setters published, so a
// test case can declare and mark what it needs from outside the class.
#pragma once

#include "plugin.h"

namespace testfx {

class OpenPlugin : public mpc::Plugin {
public:
    using mpc::Plugin::addParameter;
    using mpc::Plugin::addProgram;
    using mpc::Plugin::queueOutputEvent;
    using mpc::Plugin::setInitialDelay;
    using mpc::Plugin::setInstrument;
    using mpc::Plugin::setLockMasks;
    using mpc::Plugin::setLockSwitchA;
    using mpc::Plugin::setLockSwitchB;
    using mpc::Plugin::setMpeMemberChannels;
    using mpc::Plugin::setMpePitchBendRange;
    using mpc::Plugin::setMpeSwitch;
    using mpc::Plugin::setMpeZone;
    using mpc::Plugin::setName;
    using mpc::Plugin::setNumInputs;
    using mpc::Plugin::setNumOutputs;
    using mpc::Plugin::setReceivesMidi;
    using mpc::Plugin::setSendsMidi;
    using mpc::Plugin::setTailSize;
    using mpc::Plugin::setUniqueId;
    using mpc::Plugin::setVendor;
    using mpc::Plugin::setVersion;
};

}  // namespace testfx
