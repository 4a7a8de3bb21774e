// The parameter table and the factory programs. Indices are the order of declaration.
#include <initializer_list>
#include <utility>

#include "../framework/log_line.h"
#include "velmorax.h"

namespace {

// Reserved slots: stored, saved and shown like any parameter, never read by the chain, and kept
// out of the host's automation.
constexpr const char* kUnusedName = "(unused)";

mpc::Parameter unused(mpc::Parameter p) { return mpc::notAutomatable(std::move(p)); }

}  // namespace

void checkParameterCount(int32_t count) {
    if (count != Velmorax::kNumParams) mpc::logLine("Velmorax: parameter count mismatch");
}

void Velmorax::addParameterTable() {
    using mpc::makeBoolParameter;
    using mpc::makeChoiceParameter;
    using mpc::makeFloatParameter;
    using mpc::makeLogParameter;
    const mpc::Parameter table[] = {
        makeFloatParameter("dry", "Dry", "%", 0, 100, 100, 0),
        makeFloatParameter("sub2", "-2 Oct", "%", 0, 100, 0, 0),
        makeFloatParameter("sub1", "-1 Oct", "%", 0, 100, 60, 0),
        makeFloatParameter("up1", "+1 Oct", "%", 0, 100, 0, 0),
        makeFloatParameter("up2", "+2 Oct", "%", 0, 100, 0, 0),
        makeLogParameter("filter", "Filter", "Hz", 150, 12000, 12000, 0),
        makeFloatParameter("attack", "Attack", "%", 0, 100, 0, 0),
        makeFloatParameter("detune", "Detune", "cents", 0, 50, 0, 0),
        makeChoiceParameter("mode", "Mode", {"Smooth", "Tight"}, 0),
        makeFloatParameter("out", "Output", "dB", -24, 12, 0, 1),
        unused(makeBoolParameter("freeze", kUnusedName, false)),
        unused(makeChoiceParameter("fzmode", kUnusedName, {"-", "-"}, 0)),
        unused(makeFloatParameter("release", kUnusedName, "", 0, 100, 0, 0)),
        unused(makeFloatParameter("fzlevel", kUnusedName, "", 0, 100, 0, 0)),
        makeChoiceParameter("up1int", "Up Interval", {"Octave", "Fifth"}, 0),
        makeChoiceParameter("dn1int", "Down Interval", {"Octave", "Fourth"}, 0),
    };
    for (const mpc::Parameter& p : table) addParameter(p);
}

void Velmorax::addFactoryPrograms() {
    // Each program names only what it moves from the defaults, in the order it sets them.
    auto add = [this](const char* programName, std::initializer_list<mpc::ParamSetting> settings) {
        addProgram(programName, settings.begin(), static_cast<int32_t>(settings.size()));
    };
    add("Sub Layer", {{kSub1, 60}});
    add("Deep Sub", {{kSub1, 0}, {kSub2, 75}, {kFilter, 900}});
    add("Sub Stack", {{kSub1, 55}, {kSub2, 55}, {kFilter, 2400}});
    add("Octave Up", {{kUp1, 55}, {kSub1, 0}});
    add("Classic 3 Oct", {{kSub1, 60}, {kUp1, 50}});
    add("Big Lead", {{kSub1, 65}, {kUp1, 28}, {kDetune, 8}, {kMode, 1}});
    add("Huge Chords", {{kSub1, 55}, {kUp1, 40}, {kSub2, 30}, {kFilter, 5200}, {kDetune, 6}});
    add("Organ Shimmer",
        {{kDry, 90}, {kSub1, 0}, {kUp1, 55}, {kUp2, 40}, {kAttack, 45}, {kFilter, 6500}});
    add("Sky High", {{kDry, 70}, {kSub1, 0}, {kUp1, 50}, {kUp2, 60}, {kAttack, 60}, {kDetune, 10}});
    add("EP Doubler", {{kSub1, 40}, {kUp1, 35}, {kFilter, 4200}, {kAttack, 15}});
    add("Slow Swell Pad", {{kDry, 80}, {kSub1, 60}, {kUp1, 55}, {kAttack, 85}, {kDetune, 7}});
    add("Sub Only", {{kDry, 0}, {kSub1, 85}, {kFilter, 1500}});
    add("Wide Detuned", {{kSub1, 50}, {kUp1, 50}, {kDetune, 22}});
    add("Choir Stack", {{kSub1, 50}, {kUp1, 45}, {kAttack, 50}, {kDetune, 9}});
    add("Tight Sub", {{kSub1, 40}, {kMode, 1}});
    add("Fourth Down", {{kSub1, 60}, {kDownInterval, 1}, {kFilter, 5200}});
    add("Fifth Stack", {{kSub1, 50}, {kUp1, 50}, {kUpInterval, 1}, {kFilter, 5200}});
}
