/*
 * Opens an LV2 bundle by plain text searches in its Turtle files, with no Turtle parser, and
 * drives plug-ins from the binary it finds. Bundle turns a directory into a descriptor lookup;
 * Instance takes one descriptor through instantiate, connect, activate, run and cleanup.
 * Connecting, running and the state calls need a successful open first, because they use the
 * handle unchecked. Saved state crosses the C interface as a vector of StateProperty, whose keys
 * are numbers from that instance's own urids.
 */
#include "lv2_host.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace lhost {

namespace {

// A file that cannot be opened gives an empty string, so callers find none of the text they search
// for.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text between the first `open` at or after `from` and the next `close`, or empty.
std::string between(const std::string& text, size_t from, const std::string& open, char close) {
    const size_t start = text.find(open, from);
    // A missing `open` passes npos on to end, so the one test below covers both misses. With "a
    // <b> c", "<" and '>', start is 2 and end is 4, which leaves one character from position 3:
    // "b".
    const size_t end = start == std::string::npos ? start : text.find(close, start + open.size());
    if (end == std::string::npos) return std::string();
    return text.substr(start + open.size(), end - start - open.size());
}

// The file the manifest names with lv2:binary <...>; our bundles name exactly one, for every
// plug-in in them.
std::string binaryOf(const std::string& bundleDir, std::string& error) {
    // Opened here and not through readText, which could not tell a missing manifest from one that
    // lacks the key; the two get different messages.
    std::ifstream in(bundleDir + "/manifest.ttl");
    if (!in) {
        error = bundleDir + " has no manifest.ttl: not an LV2 bundle";
        return std::string();
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string manifest = text.str();
    const std::string key = "lv2:binary <";
    const size_t start = manifest.find(key);
    const size_t end = start == std::string::npos ? start : manifest.find('>', start + key.size());
    if (end == std::string::npos) {
        error = bundleDir + "/manifest.ttl names no lv2:binary";
        return std::string();
    }
    return bundleDir + "/" + manifest.substr(start + key.size(), end - start - key.size());
}

// The bytes are copied, so a record does not depend on the plug-in's buffer after the call.
// Records are appended without a look at earlier keys; retrieveProperty answers with the first
// that matches.
LV2_State_Status storeProperty(LV2_State_Handle handle, uint32_t key, const void* value,
                               size_t size, uint32_t type, uint32_t flags) {
    auto& properties = *static_cast<std::vector<StateProperty>*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(value);
    properties.push_back({key, type, flags, std::vector<uint8_t>(bytes, bytes + size)});
    return LV2_STATE_SUCCESS;
}

const void* retrieveProperty(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags) {
    const auto& properties = *static_cast<const std::vector<StateProperty>*>(handle);
    for (const StateProperty& p : properties) {
        if (p.key != key) continue;
        *size = p.value.size();
        *type = p.type;
        *flags = p.flags;
        // Points into the caller's vector, so it holds only while that vector is left unchanged.
        return p.value.data();
    }
    return nullptr;
}

}  // namespace

// The LV2 structs take plain C function pointers, which cannot carry a capture, so each handle
// holds this and the lambdas cast it back. The features point at members of this object, which is
// why it must not be copied or moved.
UridMap::UridMap() {
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle self, const char* uri) {
        return static_cast<UridMap*>(self)->map(uri);
    };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle self, LV2_URID urid) {
        return static_cast<UridMap*>(self)->unmap(urid);
    };
    mapFeature_ = {LV2_URID__map, &map_};
    unmapFeature_ = {LV2_URID__unmap, &unmap_};
}

// A URI's number is its position plus one, because LV2 keeps 0 for "no URID". The first URI gets
// 1, the second 2, and asking for the first again gives 1. Entries are never removed, so a number
// keeps its meaning for the map's life.
LV2_URID UridMap::map(const char* uri) {
    for (size_t i = 0; i < uris_.size(); ++i)
        if (uris_[i] == uri) return static_cast<LV2_URID>(i + 1);
    uris_.emplace_back(uri);
    return static_cast<LV2_URID>(uris_.size());
}

const char* UridMap::unmap(LV2_URID urid) const {
    // The test for 0 comes first because urid - 1 would wrap around.
    if (urid == 0 || urid > uris_.size()) return nullptr;
    return uris_[urid - 1].c_str();
}

// binaryOf writes error_ while the members are still being initialised. That works because the
// class declares error_ before binaryPath_, and binaryPath_ before object_; keep that order.
Bundle::Bundle(const std::string& bundleDir)
    : dir_(bundleDir), binaryPath_(binaryOf(bundleDir, error_)), object_(binaryPath_) {
    // object_ has been constructed even from an empty path, so this return keeps binaryOf's
    // message and leaves entry_ null.
    if (binaryPath_.empty()) return;
    if (!object_.loaded()) {
        error_ = object_.error();
        return;
    }
    void* symbol = object_.symbol("lv2_descriptor");
    if (symbol == nullptr) {
        error_ = binaryPath_ + " has no lv2_descriptor: not an LV2 plug-in";
        return;
    }
    entry_ = reinterpret_cast<LV2_Descriptor_Function>(symbol);
}

const LV2_Descriptor* Bundle::find(const char* uri) const {
    if (entry_ == nullptr) return nullptr;
    // LV2 libraries number their descriptors from 0 and mark the end with null, so no count is
    // needed.
    for (uint32_t i = 0;; ++i) {
        const LV2_Descriptor* descriptor = entry_(i);
        if (descriptor == nullptr) return nullptr;
        if (std::strcmp(descriptor->URI, uri) == 0) return descriptor;
    }
}

std::map<std::string, uint32_t> Bundle::ports(const char* uri) const {
    std::map<std::string, uint32_t> found;
    // The closing bracket and line break keep a longer URI that starts with this one from
    // matching.
    const std::string subject = "<" + std::string(uri) + ">\n";
    const std::string manifest = readText(dir_ + "/manifest.ttl");
    const size_t entry = manifest.find(subject);
    if (entry == std::string::npos) return found;
    const std::string description =
        readText(dir_ + "/" + between(manifest, entry, "rdfs:seeAlso <", '>'));
    // The plug-in's statements run from its subject to the first blank line.
    const size_t start = description.find(subject);
    if (start == std::string::npos) return found;
    // Without a blank line, find gives npos and the length becomes huge; substr then stops at the
    // end of the text.
    const std::string text = description.substr(start, description.find("\n\n", start) - start);
    const std::string key = "lv2:index ";
    // Each index is paired with the next symbol after it. From "lv2:index 3 ;" stoul reads 3 and
    // stops at the space; it throws if no number follows the key.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
        found[between(text, at, "lv2:symbol \"", '"')] =
            static_cast<uint32_t>(std::stoul(text.substr(at + key.size())));
    return found;
}

Instance::~Instance() { close(); }

bool Instance::open(const LV2_Descriptor* descriptor, double sampleRate, bool withUridMap) {
    // Reopening first releases the previous handle, which would otherwise be lost.
    close();
    // LV2 feature lists end with null. Without the map the first entry is already null, so the
    // plug-in sees an empty list.
    const LV2_Feature* features[] = {withUridMap ? urids.mapFeature() : nullptr, nullptr};
    handle_ = descriptor->instantiate(descriptor, sampleRate, "", features);
    if (handle_ == nullptr) return false;
    descriptor_ = descriptor;
    return true;
}

void Instance::close() {
    if (handle_ == nullptr) return;
    // An active instance must be deactivated before cleanup; on an inactive one this does nothing.
    deactivate();
    descriptor_->cleanup(handle_);
    handle_ = nullptr;
}

void Instance::connect(uint32_t port, void* data) {
    descriptor_->connect_port(handle_, port, data);
}

void Instance::activate() {
    // Ends a running activation first, so that the plug-in sees activate and deactivate in pairs
    // even if this is called twice.
    deactivate();
    descriptor_->activate(handle_);
    active_ = true;
}

void Instance::deactivate() {
    if (!active_) return;
    descriptor_->deactivate(handle_);
    active_ = false;
}

void Instance::run(uint32_t frames) { descriptor_->run(handle_, frames); }

LV2_State_Status Instance::save(std::vector<StateProperty>& properties) {
    const auto* state =
        static_cast<const LV2_State_Interface*>(descriptor_->extension_data(LV2_STATE__interface));
    if (state == nullptr) return LV2_STATE_ERR_NO_FEATURE;
    const LV2_Feature* features[] = {urids.mapFeature(), nullptr};
    // Cleared only once the interface is found, so a plug-in without state support leaves the
    // caller's vector as it was.
    properties.clear();
    return state->save(handle_, storeProperty, &properties,
                       LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
}

LV2_State_Status Instance::restore(const std::vector<StateProperty>& properties) {
    const auto* state =
        static_cast<const LV2_State_Interface*>(descriptor_->extension_data(LV2_STATE__interface));
    if (state == nullptr) return LV2_STATE_ERR_NO_FEATURE;
    const LV2_Feature* features[] = {urids.mapFeature(), nullptr};
    // The handle is a plain void pointer, so const has to be cast away; retrieveProperty puts it
    // back and only reads.
    return state->restore(handle_, retrieveProperty,
                          const_cast<std::vector<StateProperty>*>(&properties), 0, features);
}

}  // namespace lhost
