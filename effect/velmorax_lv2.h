// Velmorax's LV2 identity and its bundle's file names, written only here: the binary's entry, the
// bundle writer, the tools and the tests include this, and CMakeLists.txt reads the same lines
// for the files it builds and the names it hands to scripts.
#pragma once

constexpr const char* kVelmoraxUri = "urn:kavo318:velmorax";
// The mono edition: one input, one output, the same parameters, presets and state.
constexpr const char* kVelmoraxMonoUri = "urn:kavo318:velmorax-mono";
constexpr const char* kVelmoraxLv2Class = "PitchPlugin";  // of the lv2 core vocabulary
constexpr const char* kVelmoraxLv2Bundle = "velmorax.lv2";
constexpr const char* kVelmoraxLv2Binary = "velmorax.so";
constexpr const char* kVelmoraxLv2Description = "velmorax.ttl";
constexpr const char* kVelmoraxLv2Presets = "presets.ttl";
