// A small LV2 host: opens a bundle's binary with dlopen (the binary named by the manifest's
// lv2:binary), resolves lv2_descriptor, and drives an instance through the descriptor's entries
// and the state extension, with a URID map of its own. Our tests and benchmarks use it.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared_object.h"

namespace lhost {

// URIs to numbers from 1 up, in the order they are first asked for.
class UridMap {
public:
    UridMap();
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;

    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_Feature* mapFeature() { return &mapFeature_; }
    LV2_Feature* unmapFeature() { return &unmapFeature_; }

private:
    std::vector<std::string> uris_;
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
    LV2_Feature mapFeature_;
    LV2_Feature unmapFeature_;
};

// One bundle's binary. Unloads on destruction; instances must be closed first.
class Bundle {
public:
    // On failure, ok() is false and error() says why.
    explicit Bundle(const std::string& bundleDir);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    bool ok() const { return entry_ != nullptr; }
    const std::string& error() const { return error_; }
    const std::string& binaryPath() const { return binaryPath_; }
    // The descriptor with this URI, or null.
    const LV2_Descriptor* find(const char* uri) const;
    // The plug-in's ports, index by symbol, so that our hosts find ports by symbol as lilv's
    // do; empty for a URI the bundle does not describe. Read from the description the manifest
    // names for the plug-in, as our bundle writer lays it out (each port's lv2:index, then its
    // lv2:symbol).
    std::map<std::string, uint32_t> ports(const char* uri) const;

private:
    std::string error_;
    std::string dir_;
    std::string binaryPath_;
    hostlib::SharedObject object_;
    LV2_Descriptor_Function entry_ = nullptr;
};

// One saved property of the state extension.
struct StateProperty {
    uint32_t key;
    uint32_t type;
    uint32_t flags;
    std::vector<uint8_t> value;
};

class Instance {
public:
    Instance() = default;
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Instantiates with our URID map as the only feature, or with no features at all. False when
    // the plug-in returned null.
    bool open(const LV2_Descriptor* descriptor, double sampleRate, bool withUridMap = true);
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    void connect(uint32_t port, void* data);
    void activate();
    void deactivate();
    void run(uint32_t frames);

    // The state extension; LV2_STATE_ERR_NO_FEATURE when the plug-in offers none.
    LV2_State_Status save(std::vector<StateProperty>& properties);
    LV2_State_Status restore(const std::vector<StateProperty>& properties);

    UridMap urids;

private:
    const LV2_Descriptor* descriptor_ = nullptr;
    LV2_Handle handle_ = nullptr;
    bool active_ = false;
};

}  // namespace lhost
