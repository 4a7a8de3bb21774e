// Our host and our VST 2.x declarations against plug-ins we did not write: Debian's
// dpf-plugins-vst. Only x86_64 builds of them exist, so the native build runs this.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "vst_host.h"

// Under a sanitizer the plug-ins' own leaks at unload and their uninstrumented code would be
// reported as ours; the plain native build is where they prove our declarations.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORAX_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMORAX_SANITIZED_BUILD 1
#endif
#endif

namespace {

// The package's plug-in libraries, as dpkg lists them; empty when it is not installed.
std::vector<std::string> packagedPlugins() {
    std::vector<std::string> paths;
    FILE* list = popen("dpkg -L dpf-plugins-vst 2>/dev/null", "r");
    if (list == nullptr) return paths;
    char line[4096];
    while (std::fgets(line, sizeof line, list) != nullptr) {
        std::string path(line);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        if (path.size() > 3 && path.compare(path.size() - 3, 3, ".so") == 0) paths.push_back(path);
    }
    pclose(list);
    return paths;
}

TEST(ThirdPartyPlugin, LoadsOpensNamesProcessesAndCloses) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the packaged plug-ins are x86_64 only";
#elif defined(VELMORAX_SANITIZED_BUILD)
    GTEST_SKIP() << "third-party code is not checked under sanitizers";
#endif
    const std::vector<std::string> paths = packagedPlugins();
    if (paths.empty()) GTEST_SKIP() << "dpf-plugins-vst is not installed";

    constexpr int32_t kFrames = 256;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        vhost::Library lib(path);
        ASSERT_TRUE(lib.ok()) << lib.error();
        vhost::Instance inst;
        ASSERT_TRUE(inst.open(lib.entry()));
        const AEffect& r = *inst.effect();
        EXPECT_EQ(inst.calls.empty() ? -1 : inst.calls[0].opcode, audioMasterVersion)
            << "a VST 2.x plug-in asks for the host version first";

        char name[256] = {};
        inst.dispatch(effGetEffectName, 0, 0, name);
        EXPECT_GT(std::string(name).size(), 0u) << "effGetEffectName";

        ASSERT_GE(r.numInputs, 0);
        ASSERT_GE(r.numOutputs, 1);
        std::vector<std::vector<float>> in(r.numInputs, std::vector<float>(kFrames, 0.1f));
        std::vector<std::vector<float>> out(r.numOutputs, std::vector<float>(kFrames, 0.0f));
        std::vector<float*> inputs, outputs;
        for (auto& channel : in) inputs.push_back(channel.data());
        for (auto& channel : out) outputs.push_back(channel.data());

        inst.start(44100.0, kFrames);
        inst.dispatch(effStartProcess);
        inst.processReplacing(inputs.data(), outputs.data(), kFrames);
        inst.dispatch(effStopProcess);
        inst.dispatch(effMainsChanged, 0, 0);
        for (const auto& channel : out)
            for (float x : channel) ASSERT_TRUE(std::isfinite(x)) << name;
        inst.close();
    }
}

}  // namespace
