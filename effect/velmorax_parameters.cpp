// The parameter table and the factory programs. A parameter's index is its Velmorax::Param.
#include <initializer_list>
#include <utility>

#include "../framework/log_line.h"
#include "velmorax.h"

namespace {

// Reserved slots: stored, saved and shown like any parameter, never read by the chain, and kept
// out of the host's automation.
constexpr const char* kUnusedName = "(unused)";

// The kind picks which mpc maker build() calls for a row, and with it which fields count: the min
// and max of a Switch or Choice row stay in the table and are not handed on.
enum class RowKind { Linear, Log, Switch, Choice };

// One row of the parameter table, keyed by the parameter it declares. Plain data, so the table's
// order can be checked while compiling.
struct Row {
    // Read by rowsFollowTheEnum alone. build() leaves it out, so a parameter's identity comes from
    // its row's place in the table.
    Velmorax::Param key;
    RowKind kind;
    const char* id;
    const char* name;
    const char* unit;
    float min, max, defaultValue;
    int32_t decimals;
    const char* choices[2] = {};  // a choice's two labels
    // Last and defaulted, so the makers below can leave it out of their brace lists; unused()
    // clears it.
    bool automatable = true;
};

constexpr Row linear(Velmorax::Param key, const char* id, const char* name, const char* unit,
                     float min, float max, float defaultValue, int32_t decimals) {
    return {key, RowKind::Linear, id, name, unit, min, max, defaultValue, decimals};
}
constexpr Row logarithmic(Velmorax::Param key, const char* id, const char* name, const char* unit,
                          float min, float max, float defaultValue, int32_t decimals) {
    return {key, RowKind::Log, id, name, unit, min, max, defaultValue, decimals};
}
constexpr Row onOff(Velmorax::Param key, const char* id, const char* name, bool defaultOn) {
    return {key, RowKind::Switch, id, name, "", 0, 1, defaultOn ? 1.0f : 0.0f, 0};
}
constexpr Row choice(Velmorax::Param key, const char* id, const char* name, const char* first,
                     const char* second, int32_t defaultIndex) {
    // The index travels as a float, as the other defaults do, and build() casts it back; 0 and 1
    // survive that exactly.
    Row row{key, RowKind::Choice, id, name, "", 0, 1, static_cast<float>(defaultIndex), 0};
    row.choices[0] = first;
    row.choices[1] = second;
    return row;
}
// Works on a copy of a row from one of the makers above, so kind, id, range and default stay as
// given. The cleared flag takes effect in build().
constexpr Row unused(Row row) {
    row.automatable = false;
    return row;
}

using V = Velmorax;
// A default here also reaches the factory programs that leave the parameter unnamed: a new one for
// kDry would change "Classic 3 Oct", which sets only kSub1 and kUp1.
constexpr Row kTable[] = {
    linear(V::kDry, "dry", "Dry", "%", 0, 100, 100, 0),
    linear(V::kSub2, "sub2", "-2 Oct", "%", 0, 100, 0, 0),
    linear(V::kSub1, "sub1", "-1 Oct", "%", 0, 100, 60, 0),
    linear(V::kUp1, "up1", "+1 Oct", "%", 0, 100, 0, 0),
    linear(V::kUp2, "up2", "+2 Oct", "%", 0, 100, 0, 0),
    logarithmic(V::kFilter, "filter", "Filter", "Hz", 150, 12000, 12000, 0),
    linear(V::kAttack, "attack", "Attack", "%", 0, 100, 0, 0),
    linear(V::kDetune, "detune", "Detune", "cents", 0, 50, 0, 0),
    choice(V::kMode, "mode", "Mode", "Smooth", "Tight", 0),
    linear(V::kOut, "out", "Output", "dB", -24, 12, 0, 1),
    unused(onOff(V::kFreeze, "freeze", kUnusedName, false)),
    unused(choice(V::kFreezeMode, "fzmode", kUnusedName, "-", "-", 0)),
    unused(linear(V::kRelease, "release", kUnusedName, "", 0, 100, 0, 0)),
    unused(linear(V::kFreezeLevel, "fzlevel", kUnusedName, "", 0, 100, 0, 0)),
    choice(V::kUpInterval, "up1int", "Up Interval", "Octave", "Fifth", 0),
    choice(V::kDownInterval, "dn1int", "Down Interval", "Octave", "Fourth", 0),
};

// The parameter index is the enum's value: the chain, the programs, the chunk's order and the LV2
// ports all follow it, so a row out of place must not compile.
constexpr bool rowsFollowTheEnum() {
    int32_t index = 0;
    // Row n must carry enum value n, so of two swapped rows the first already fails.
    for (const Row& row : kTable)
        if (row.key != index++) return false;
    // Rows missing at the end would pass the loop, so the count is checked too: the 16 rows leave
    // index at 16, which kNumParams must equal.
    return index == Velmorax::kNumParams;
}
static_assert(rowsFollowTheEnum(), "one row per parameter, in the order of Velmorax::Param");

// Turns a row into the framework's parameter. A new RowKind needs a case here, or its rows would
// come out as a default-constructed Parameter.
mpc::Parameter build(const Row& row) {
    mpc::Parameter p;
    switch (row.kind) {
        case RowKind::Linear:
            p = mpc::makeFloatParameter(row.id, row.name, row.unit, row.min, row.max,
                                        row.defaultValue, row.decimals);
            break;
        case RowKind::Log:
            p = mpc::makeLogParameter(row.id, row.name, row.unit, row.min, row.max,
                                      row.defaultValue, row.decimals);
            break;
        case RowKind::Switch:
            p = mpc::makeBoolParameter(row.id, row.name, row.defaultValue != 0.0f);
            break;
        case RowKind::Choice:
            p = mpc::makeChoiceParameter(row.id, row.name, {row.choices[0], row.choices[1]},
                                         static_cast<int32_t>(row.defaultValue));
            break;
    }
    // Only the chosen arm runs, so p is moved from for the reserved rows alone.
    return row.automatable ? p : mpc::notAutomatable(std::move(p));
}

}  // namespace

// A mismatch is only logged; the caller carries on either way.
void checkParameterCount(int32_t count) {
    if (count != Velmorax::kNumParams) mpc::logLine("Velmorax: parameter count mismatch");
}

// Adding in table order gives each parameter the index that its enum value promises, which the
// programs below rely on when they name parameters by enum.
void Velmorax::addParameterTable() {
    for (const Row& row : kTable) addParameter(build(row));
}

void Velmorax::addFactoryPrograms() {
    // Each program names only what it moves from the defaults, in the order it sets them.
    auto add = [this](const char* programName, std::initializer_list<mpc::ParamSetting> settings) {
        // The array behind settings lives only until the add call that built it ends, so the
        // pointer passed here must not be used after that.
        addProgram(programName, settings.begin(), static_cast<int32_t>(settings.size()));
    };
    // 60 is also kSub1's default, so this program matches the table's defaults.
    add("Sub Layer", {{kSub1, 60}});
    // kSub1 starts at 60, so a program that does without that voice has to set it to 0.
    add("Deep Sub", {{kSub1, 0}, {kSub2, 75}, {kFilter, 900}});
    add("Sub Stack", {{kSub1, 55}, {kSub2, 55}, {kFilter, 2400}});
    add("Octave Up", {{kUp1, 55}, {kSub1, 0}});
    add("Classic 3 Oct", {{kSub1, 60}, {kUp1, 50}});
    // For a choice the value is the label's index: kMode 1 is "Tight".
    add("Big Lead", {{kSub1, 65}, {kUp1, 28}, {kDetune, 8}, {kMode, 1}});
    add("Huge Chords", {{kSub1, 55}, {kUp1, 40}, {kSub2, 30}, {kFilter, 5200}, {kDetune, 6}});
    add("Organ Shimmer",
        {{kDry, 90}, {kSub1, 0}, {kUp1, 55}, {kUp2, 40}, {kAttack, 45}, {kFilter, 6500}});
    add("Sky High", {{kDry, 70}, {kSub1, 0}, {kUp1, 50}, {kUp2, 60}, {kAttack, 60}, {kDetune, 10}});
    add("EP Doubler", {{kSub1, 40}, {kUp1, 35}, {kFilter, 4200}, {kAttack, 15}});
    add("Slow Swell Pad", {{kDry, 80}, {kSub1, 60}, {kUp1, 55}, {kAttack, 85}, {kDetune, 7}});
    // kDry defaults to 100, so leaving it unnamed here would let the dry signal through at full
    // level.
    add("Sub Only", {{kDry, 0}, {kSub1, 85}, {kFilter, 1500}});
    add("Wide Detuned", {{kSub1, 50}, {kUp1, 50}, {kDetune, 22}});
    add("Choir Stack", {{kSub1, 50}, {kUp1, 45}, {kAttack, 50}, {kDetune, 9}});
    add("Tight Sub", {{kSub1, 40}, {kMode, 1}});
    add("Fourth Down", {{kSub1, 60}, {kDownInterval, 1}, {kFilter, 5200}});
    add("Fifth Stack", {{kSub1, 50}, {kUp1, 50}, {kUpInterval, 1}, {kFilter, 5200}});
}
