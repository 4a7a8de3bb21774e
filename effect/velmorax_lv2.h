// Velmorax's LV2 identity, shared by the binary's entry and the bundle's description.
#pragma once

constexpr const char* kVelmoraxUri = "urn:kavo318:velmorax";
constexpr const char* kVelmoraxLv2Class = "PitchPlugin";  // of the lv2 core vocabulary
constexpr const char* kVelmoraxLv2Binary = "velmorax.so";
