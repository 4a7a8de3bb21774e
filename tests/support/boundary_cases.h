// Case tables of the dispatcher's boundary that two harnesses share: the probe effect in the unit
// tests and the built plug-in through our host.
#pragma once

#include <cstdint>
#include <limits>

#include "vst_abi.h"

namespace cases {

// Pin properties of a stereo effect: channels named from 1, pairs marked stereo on their first.
struct PinCase {
    int32_t opcode;
    int32_t index;
    const char* label;
    const char* shortLabel;
    int32_t flags;
};

inline constexpr PinCase kStereoPins[] = {
    {effGetInputProperties, 0, "In 1", "In1", kVstPinIsActive | kVstPinIsStereo},
    {effGetInputProperties, 1, "In 2", "In2", kVstPinIsActive},
    {effGetOutputProperties, 0, "Out 1", "Out1", kVstPinIsActive | kVstPinIsStereo},
    {effGetOutputProperties, 1, "Out 2", "Out2", kVstPinIsActive},
};

// Text to value on the three kinds a host types into. Both harnesses declare "mode" as the choice
// Smooth/Tight (default Smooth), "freeze" as a switch (default off) and "filter" as a float from
// 150 to 12000 Hz (default 12000).
enum class TextTarget { Mode, Freeze, Filter };

// Where each harness keeps the three parameters.
struct TextTargetIndices {
    int32_t mode, freeze, filter;
    int32_t of(TextTarget target) const {
        return target == TextTarget::Mode ? mode : target == TextTarget::Freeze ? freeze : filter;
    }
};

struct TextToValue {
    TextTarget target;
    const char* text;
    intptr_t answer;
    float plain;  // NaN: the cell keeps its value
    const char* why;
};

constexpr float kUnchanged = std::numeric_limits<float>::quiet_NaN();

inline constexpr TextToValue kTextToValue[] = {
    {TextTarget::Mode, "Tight", 1, 1.0f, "label"},
    {TextTarget::Mode, "Smooth", 1, 0.0f, "first label"},
    {TextTarget::Mode, "tight", 0, kUnchanged, "labels are case-sensitive"},
    {TextTarget::Mode, "1", 0, kUnchanged, "a choice never takes a number"},
    {TextTarget::Mode, "Tigh", 0, kUnchanged, "prefix of a label"},
    {TextTarget::Mode, "Tight ", 0, kUnchanged, "label with trailing space"},
    {TextTarget::Freeze, "On", 1, 1.0f, "switch word"},
    {TextTarget::Freeze, "on", 1, 1.0f, "switch word"},
    {TextTarget::Freeze, "off", 1, 0.0f, "switch word"},
    {TextTarget::Freeze, "Off", 1, 0.0f, "switch word"},
    {TextTarget::Freeze, "ON", 0, kUnchanged, "capitals are read as a number and fail"},
    {TextTarget::Freeze, "oN", 0, kUnchanged, "not a switch word"},
    {TextTarget::Freeze, "0.7", 1, 1.0f, "a number above one half"},
    {TextTarget::Freeze, "1", 1, 1.0f, "digit"},
    {TextTarget::Freeze, "nan", 0, kUnchanged, "NaN is refused"},
    {TextTarget::Filter, "1000 Hz", 1, 1000.0f, "a unit after the number is ignored"},
    {TextTarget::Filter, "20000", 1, 12000.0f, "limited to the range"},
    {TextTarget::Filter, "-5", 1, 150.0f, "limited to the range"},
    {TextTarget::Filter, "1e3", 1, 1000.0f, "exponent"},
    {TextTarget::Filter, "  640.5", 1, 640.5f, "leading space"},
    {TextTarget::Filter, "inf", 1, 12000.0f, "infinity ends at the top"},
    {TextTarget::Filter, "Hz", 0, kUnchanged, "no number"},
    {TextTarget::Filter, "", 0, kUnchanged, "empty text"},
    {TextTarget::Filter, "nan", 0, kUnchanged, "NaN is refused"},
    {TextTarget::Filter, "-NaN(1)", 0, kUnchanged, "NaN is refused"},
};

}  // namespace cases
