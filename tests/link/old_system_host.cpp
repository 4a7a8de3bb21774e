// A host without a C++ runtime, linked against Debian 11's C library: it loads a plug-in with
// dlopen as a host does, renders a tone through a few programs and prints one line per program
// (peak, power and a fingerprint of the output bits), so that runs on two C libraries can be
// compared. It also makes large allocations fail while an instance is created, which sends an
// exception through the plug-in's unwinder; the plug-in must refuse, not abort. Given the LV2
// bundle too, it renders the same programs through the LV2 binary, its ports set to the plain
// values the VST 2.x program holds: one control port per parameter the host may automate, in
// parameter order, then the enable switch, on. (Those values come back through the parameter
// mapping, so a logarithmic one may differ from the program's in the last bit: the formats' bit
// identity is the LV2 tests' concern, this host's is that both load and play.)
//   old_system_host PLUGIN [LV2_BUNDLE]        exit status 0 when every check passed
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <lv2/core/lv2.h>
#include <stdio.h>
#include <stdlib.h>

#include "velmorax_lv2.h"
#include "vendor_requests.h"
#include "vst_abi.h"

extern "C" void* __libc_malloc(size_t size);

namespace {

// While set, requests from this size up fail: the instance is larger, while the loader's
// thread-local blocks, which the first exception needs, are smaller.
bool refuseLargeBlocks = false;
constexpr size_t kLargeBlock = 16384;

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 128;
constexpr int32_t kFrames = 44100;
constexpr double kToneHz = 110.0;
constexpr int32_t kPrograms[] = {0, 4, 7};  // Sub Layer, Classic 3 Oct, Organ Shimmer
constexpr int32_t kProgramCount = sizeof kPrograms / sizeof kPrograms[0];
constexpr int32_t kMaxParams = 64;
constexpr uint32_t kAudioPorts = 4;  // in_1, in_2, out_1, out_2; the controls follow
// Whether each parameter has an LV2 control port: those the host may automate do.
bool hasPort[kMaxParams];

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A sine-like tone from two parabolas per period: plain arithmetic, the same on every target.
float toneAt(int32_t frame) {
    const double cycles = frame * kToneHz / kRate;
    const double u = cycles - static_cast<double>(static_cast<int64_t>(cycles));
    const double shape = u < 0.5 ? 16.0 * u * (0.5 - u) : -16.0 * (u - 0.5) * (1.0 - u);
    return static_cast<float>(0.4 * shape);
}

struct Result {
    bool ok = true;
    float peak = 0.0f;
    double power = 0.0;                     // mean square of both channels
    uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a of the output bits, left then right per block
};

void take(Result& r, const float* samples, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const float x = samples[i];
        if (!(x - x == 0.0f)) r.ok = false;  // infinite or not a number
        const float magnitude = x < 0.0f ? -x : x;
        if (magnitude > r.peak) r.peak = magnitude;
        r.power += static_cast<double>(x) * x / (2.0 * kFrames);
        uint32_t bits;
        __builtin_memcpy(&bits, &x, sizeof bits);
        for (int b = 0; b < 4; ++b) {
            r.hash ^= (bits >> (8 * b)) & 0xffu;
            r.hash *= 0x100000001b3ull;
        }
    }
}

Result render(AEffect* effect, int32_t program, float* plainValues) {
    Result r;
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    effect->dispatcher(effect, effSetProgram, 0, program, nullptr, 0.0f);
    effect->dispatcher(effect, effVendorSpecific, mpc::kDescriptorRequest, mpc::kSelectorGetPlain,
                       plainValues, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    static float input[kBlock], left[kBlock], right[kBlock];
    for (int32_t at = 0; at < kFrames; at += kBlock) {
        for (int32_t i = 0; i < kBlock; ++i) input[i] = toneAt(at + i);
        float* in[2] = {input, input};
        float* out[2] = {left, right};
        effect->processReplacing(effect, in, out, kBlock);
        take(r, left, kBlock);
        take(r, right, kBlock);
    }
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    return r;
}

// The same tone through the LV2 binary, its control ports at the given plain values.
Result renderLv2(const LV2_Descriptor* descriptor, const char* bundle, const float* plainValues,
                 int32_t numParams) {
    Result r;
    const LV2_Feature* const features[] = {nullptr};
    LV2_Handle instance = descriptor->instantiate(descriptor, kRate, bundle, features);
    if (instance == nullptr) {
        r.ok = false;
        return r;
    }
    static float input[kBlock], left[kBlock], right[kBlock];
    float controls[kMaxParams];
    descriptor->connect_port(instance, 0, input);
    descriptor->connect_port(instance, 1, input);
    descriptor->connect_port(instance, 2, left);
    descriptor->connect_port(instance, 3, right);
    uint32_t port = kAudioPorts;
    for (int32_t i = 0; i < numParams; ++i) {
        if (!hasPort[i]) continue;
        controls[i] = plainValues[i];
        descriptor->connect_port(instance, port++, &controls[i]);
    }
    static float enabled = 1.0f;
    descriptor->connect_port(instance, port, &enabled);
    if (descriptor->activate != nullptr) descriptor->activate(instance);
    for (int32_t at = 0; at < kFrames; at += kBlock) {
        for (int32_t i = 0; i < kBlock; ++i) input[i] = toneAt(at + i);
        descriptor->run(instance, kBlock);
        take(r, left, kBlock);
        take(r, right, kBlock);
    }
    if (descriptor->deactivate != nullptr) descriptor->deactivate(instance);
    descriptor->cleanup(instance);
    return r;
}

// A tone comes out, finite and not silent, and each program sounds different from the earlier
// ones: 1 when a check failed, after printing why.
int checkRender(const char* what, int32_t program, const Result& r, const uint64_t* earlier,
                int count) {
    const char* problem = nullptr;
    if (!r.ok) problem = "no instance or output not finite";
    if (r.peak < 0.05f || r.peak > 1.0f) problem = "peak out of range";
    for (int k = 0; k < count; ++k)
        if (earlier[k] == r.hash) problem = "sounds like another program";
    if (problem == nullptr) return 0;
    printf("FAIL: %s %d: %s\n", what, program, problem);
    return 1;
}

const LV2_Descriptor* loadLv2(const char* bundle) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", bundle, kVelmoraxLv2Binary);
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        printf("FAIL: %s\n", dlerror());
        return nullptr;
    }
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    const LV2_Descriptor* descriptor = entry != nullptr ? entry(0) : nullptr;
    if (descriptor == nullptr) printf("FAIL: no LV2 descriptor\n");
    return descriptor;  // the library stays loaded until the process ends
}

}  // namespace

// The plug-in's allocations come here first; refused ones make its operator new throw.
extern "C" void* malloc(size_t size) noexcept {
    return refuseLargeBlocks && size >= kLargeBlock ? nullptr : __libc_malloc(size);
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: old_system_host PLUGIN [LV2_BUNDLE]\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);  // what was printed survives an abort
    printf("libc %s\n", gnu_get_libc_version());
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        printf("FAIL: %s\n", dlerror());
        return 1;
    }
    using Entry = AEffect* (*)(audioMasterCallback);
    const auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
    if (entry == nullptr) {
        printf("FAIL: no VSTPluginMain\n");
        return 1;
    }

    int failures = 0;
    refuseLargeBlocks = true;
    AEffect* starved = entry(hostCallback);
    refuseLargeBlocks = false;
    printf("without memory: %s\n", starved == nullptr ? "refused" : "FAIL: made an instance");
    if (starved != nullptr) ++failures;

    uint64_t hashes[kProgramCount], lv2Hashes[kProgramCount];
    float plainValues[kProgramCount][kMaxParams];
    int32_t numParams = 0;
    int done = 0;
    for (int32_t program : kPrograms) {
        AEffect* effect = entry(hostCallback);
        if (effect == nullptr || effect->magic != kEffectMagic || effect->numParams > kMaxParams) {
            printf("FAIL: no effect record\n");
            return 1;
        }
        numParams = effect->numParams;
        for (int32_t i = 0; i < numParams; ++i)
            hasPort[i] = effect->dispatcher(effect, effCanBeAutomated, i, 0, nullptr, 0.0f) == 1;
        const Result r = render(effect, program, plainValues[done]);
        printf("program %d: peak %.6f power %.8f fingerprint %016llx\n", program, r.peak, r.power,
               static_cast<unsigned long long>(r.hash));
        failures += checkRender("program", program, r, hashes, done);
        hashes[done++] = r.hash;
    }
    dlclose(library);

    if (argc == 3) {
        const LV2_Descriptor* descriptor = loadLv2(argv[2]);
        if (descriptor == nullptr) return 1;
        for (int k = 0; k < kProgramCount; ++k) {
            const Result r = renderLv2(descriptor, argv[2], plainValues[k], numParams);
            printf("lv2 program %d: peak %.6f power %.8f fingerprint %016llx\n", kPrograms[k],
                   r.peak, r.power, static_cast<unsigned long long>(r.hash));
            failures += checkRender("lv2 program", kPrograms[k], r, lv2Hashes, k);
            lv2Hashes[k] = r.hash;
        }
    }
    return failures == 0 ? 0 : 1;
}
