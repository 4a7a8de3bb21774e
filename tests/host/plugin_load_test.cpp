// The real plug-in binary through our host: the entry point, the effect record, the version
// handshake, a host without a callback, and many instances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "vst_host.h"

namespace {

// Two channels of a block, filled with a quiet sine so the effect has something to work on.
struct StereoBlock {
    // out is copied from in before the sine is written, so the outputs start at zero. This relies
    // on in being declared first. The pointers refer to this object's own vectors, so it must not
    // be copied.
    explicit StereoBlock(int32_t frames) : in(2, std::vector<float>(frames)), out(in) {
        for (int32_t i = 0; i < frames; ++i)
            in[0][i] = in[1][i] = 0.25f * std::sin(0.05f * static_cast<float>(i));
        for (int c = 0; c < 2; ++c) {
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }
    // False at the first NaN or infinity. Silence passes, so this says nothing about whether the
    // effect produced sound.
    bool outputsFinite() const {
        for (const auto& channel : out)
            for (float x : channel)
                if (!std::isfinite(x)) return false;
        return true;
    }
    std::vector<std::vector<float>> in, out;
    float* inputs[2];
    float* outputs[2];
};

// Only the library is shared; each test opens its own instances as locals, which are gone before
// lib is unloaded.
class PluginLoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lib.ok()) << lib.error(); }
    vhost::Library lib{VELMORAX_PLUGIN_PATH};
};

TEST_F(PluginLoad, EffectRecordFields) {
    vhost::Instance inst;
    ASSERT_TRUE(inst.open(lib.entry()));
    const AEffect& r = *inst.effect();
    // The bytes spell 'VstP', the mark by which a VST 2 host recognises an effect record.
    EXPECT_EQ(r.magic, 0x56737450);
    EXPECT_NE(r.dispatcher, nullptr);
    EXPECT_EQ(r.process, nullptr) << "no accumulating entry";
    EXPECT_NE(r.setParameter, nullptr);
    EXPECT_NE(r.getParameter, nullptr);
    EXPECT_EQ(r.numPrograms, 17);
    EXPECT_EQ(r.numParams, 16);
    EXPECT_EQ(r.numInputs, 2);
    EXPECT_EQ(r.numOutputs, 2);
    EXPECT_EQ(r.flags, 0x30) << "replacing and program chunks only";
    EXPECT_EQ(r.resvd1, 0);
    EXPECT_EQ(r.resvd2, 0);
    EXPECT_EQ(r.initialDelay, 0);
    EXPECT_EQ(r.realQualities, 0);
    EXPECT_EQ(r.offQualities, 0);
    EXPECT_EQ(r.ioRatio, 1.0f);
    EXPECT_NE(r.object, nullptr);
    EXPECT_EQ(r.uniqueID, 0x566C6D78) << "'Vlmx'";
    EXPECT_EQ(r.version, 2000);
    EXPECT_NE(r.processReplacing, nullptr);
    EXPECT_EQ(r.processDoubleReplacing, nullptr);
    // Sized from the field itself, so the comparison covers the whole reserved area.
    const char zeros[sizeof r.future] = {};
    EXPECT_EQ(std::memcmp(r.future, zeros, sizeof zeros), 0) << "future is all zero";
}

TEST_F(PluginLoad, VersionHandshake) {
    struct Case {
        const char* why;
        intptr_t versionAnswer;
        bool opens;
    };
    const Case cases[] = {
        {"a host answering 0 is refused", 0, false},
        {"any other version is accepted", 1, true},
        {"a current host", 2400, true},
    };
    for (const Case& c : cases) {
        vhost::Instance inst;
        // Must be set before open, because the plug-in asks for the version while it is being
        // created.
        inst.versionAnswer = c.versionAnswer;
        EXPECT_EQ(inst.open(lib.entry()), c.opens) << c.why;
        // Stops the test here if nothing was logged, since the next lines read calls[0].
        ASSERT_GE(inst.calls.size(), 1u) << c.why;
        EXPECT_EQ(inst.calls[0].opcode, audioMasterVersion) << c.why;
        EXPECT_FALSE(inst.calls[0].hadEffect) << "asked before there is an effect";
        if (!c.opens) {
            EXPECT_EQ(inst.calls.size(), 1u) << "nothing else after a refusal";
        }
    }
}

// Every host notification would go through the null callback and crash; the instance skips them.
TEST_F(PluginLoad, NullHostCallbackGivesAWorkingInstance) {
    // Calls the entry point directly instead of going through vhost::Instance, which has a
    // callback of its own to record calls.
    AEffect* effect = lib.entry()(nullptr);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->user, nullptr);
    auto dispatch = [effect](int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    };
    // Rate and block size are set before the effect is switched on, and processing starts only
    // after that.
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(effSetBlockSize, 0, 256, nullptr, 0.0f);
    dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
    dispatch(effSetProgram, 0, 3, nullptr, 0.0f);  // would report automation and a display update
    EXPECT_EQ(dispatch(effGetProgram, 0, 0, nullptr, 0.0f), 3);
    effect->setParameter(effect, 0, 0.3f);
    EXPECT_EQ(effect->getParameter(effect, 0), 0.3f);
    StereoBlock block(256);
    for (int i = 0; i < 4; ++i) effect->processReplacing(effect, block.inputs, block.outputs, 256);
    EXPECT_TRUE(block.outputsFinite());
    // Frees the instance, so effect must not be used afterwards. The checks since its creation are
    // EXPECTs, which do not return early, so this line is reached even when one fails.
    dispatch(effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(PluginLoad, HostSetParameterNeverStoresNaN) {
    vhost::Instance inst;
    ASSERT_TRUE(inst.open(lib.entry()));
    inst.setParameter(0, 0.25f);
    // NaN is ignored rather than clamped, so the earlier 0.25 stays, while 1.7 below is clamped to
    // 1.0.
    inst.setParameter(0, std::nanf(""));
    EXPECT_EQ(inst.getParameter(0), 0.25f);
    inst.setParameter(0, 1.7f);
    EXPECT_EQ(inst.getParameter(0), 1.0f);
    EXPECT_EQ(inst.getParameter(inst.effect()->numParams), 0.0f) << "index out of range";
}

// Leaks show in the sanitizer build; here each instance must be its own and survive the others.
TEST_F(PluginLoad, ManyInstancesCreatedAndDestroyed) {
    // With a power of two, i / 32 is exact in a float, so the values can be compared for equality.
    constexpr int kAlive = 32;
    std::vector<std::unique_ptr<vhost::Instance>> alive;
    for (int i = 0; i < kAlive; ++i) {
        alive.push_back(std::make_unique<vhost::Instance>());
        ASSERT_TRUE(alive.back()->open(lib.entry()));
        alive.back()->start(44100.0, 64);
        alive.back()->setParameter(0, static_cast<float>(i) / kAlive);
    }
    // Runs only after all instances have been set: if they shared storage, each would now return
    // the last value, 31/32.
    for (int i = 0; i < kAlive; ++i) {
        EXPECT_EQ(alive[i]->getParameter(0), static_cast<float>(i) / kAlive);
        // Compares each instance with those before it, which covers every pair once.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(alive[i]->effect()->object, alive[j]->effect()->object);
        StereoBlock block(64);
        alive[i]->processReplacing(block.inputs, block.outputs, 64);
    }
    // Destroys all 32 first, so the loop below has just one instance alive at a time and tests
    // repeated creation and closing.
    alive.clear();
    for (int i = 0; i < 300; ++i) {
        vhost::Instance inst;
        ASSERT_TRUE(inst.open(lib.entry()));
    }
}

}  // namespace
