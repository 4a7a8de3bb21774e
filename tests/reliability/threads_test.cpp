// A host's user-interface thread works on the plug-in while its audio thread runs blocks: writes
// any normalised value (also outside 0..1, infinite or NaN), selects programs, reads display
// texts and takes and loads chunks; or sets rates and block sizes and asks for the tail, which
// the engine's lazy prepare changes on the audio thread. Under ThreadSanitizer this shows every
// shared access is race-free; everywhere it shows nothing crashes and the output stays finite
// and bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "instance_chunk.h"
#include "reliability_support.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 256;
constexpr size_t kInputBlocks = 16;

float hostValue(std::mt19937& random) {
    switch (random() % 8) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return std::numeric_limits<float>::infinity();
        case 2:
            return std::uniform_real_distribution<float>(-0.5f, 0.0f)(random);
        case 3:
            return std::uniform_real_distribution<float>(1.0f, 1.5f)(random);
        default:
            return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    }
}

// What the control thread saw go wrong; read after both threads have ended.
struct ControlFindings {
    std::string firstProblem;
    void note(const std::string& problem) {
        if (firstProblem.empty()) firstProblem = problem;
    }
};

void controlThread(vhost::Instance& instance, int operations, ControlFindings& findings) {
    std::mt19937 random(7u);
    std::vector<uint8_t> lastChunk;
    for (int op = 0; op < operations; ++op) {
        // Indices one past either end too: those must be refused.
        const int32_t index = static_cast<int32_t>(random() % (rely::kParameterCount + 2)) - 1;
        switch (random() % 6) {
            case 0:
            case 1:
                instance.setParameter(index, hostValue(random));
                break;
            case 2:
                instance.dispatch(effSetProgram, 0, static_cast<intptr_t>(random() % 17));
                break;
            case 3: {
                char text[64];
                std::memset(text, 'x', sizeof text);
                instance.dispatch(effGetParamDisplay, index, 0, text);
                if (index >= 0 && index < rely::kParameterCount && strnlen(text, 32) == 32)
                    findings.note("display text of " + std::to_string(index) + " unterminated");
                break;
            }
            case 4:
                if (!lastChunk.empty() && random() % 2 == 0) {
                    if (rely::loadChunk(instance, lastChunk) != 1) findings.note("chunk refused");
                } else {
                    lastChunk = testfx::chunkOf(instance);
                    if (lastChunk.empty()) findings.note("empty chunk");
                }
                break;
            default: {
                if (index < 0 || index >= rely::kParameterCount) break;
                const float value = instance.getParameter(index);
                if (!(value >= 0.0f && value <= 1.0f))
                    findings.note("cell " + std::to_string(index) + " holds " +
                                  std::to_string(value));
                break;
            }
        }
    }
}

// The host's rate and block size change under the running blocks, each change preparing the
// engine again on the audio thread, which moves the tail; the answer is always a whole one.
void settingsThread(vhost::Instance& instance, const std::atomic<bool>& audioDone,
                    ControlFindings& findings) {
    // One rate of each voice scale, and the tail each one gives.
    const struct {
        float rate;
        intptr_t tail;
    } rates[] = {{44100.0f, 4096}, {96000.0f, 8192}, {192000.0f, 16384}};
    const intptr_t blockSizes[] = {64, 256, 1024};
    for (unsigned op = 0; !audioDone.load(); ++op) {
        if (op % 64 == 0)
            instance.dispatch(effSetSampleRate, 0, 0, nullptr, rates[op / 64 % 3].rate);
        if (op % 256 == 0) instance.dispatch(effSetBlockSize, 0, blockSizes[op / 256 % 3]);
        const intptr_t tail = instance.dispatch(effGetTailSize);
        bool known = false;
        for (const auto& r : rates) known = known || tail == r.tail;
        if (!known) findings.note("tail of " + std::to_string(tail) + " samples");
    }
}

// Runs blocks of a music signal on one thread while control works on the plug-in on another,
// both started together; control is told when the blocks are done. Returns the first block
// after which the output was not finite or out of bound, or -1.
template <typename Control>
long blocksBeside(vhost::Instance& instance, int blocks, Control control) {
    const rely::Stereo input = rely::musicSignal(kInputBlocks * kBlock, kRate, 0.9f);
    std::atomic<bool> go{false};
    std::atomic<bool> audioDone{false};
    long badBlock = -1;
    std::thread audio([&] {
        rely::Stereo out(input.frames());
        while (!go.load()) std::this_thread::yield();
        for (int b = 0; b < blocks && badBlock < 0; ++b) {
            const size_t slot = static_cast<size_t>(b) % kInputBlocks;
            rely::processSlice(instance, input, out, slot * kBlock, kBlock);
            if (slot + 1 == kInputBlocks && rely::firstOutOfBound(out) >= 0) badBlock = b;
        }
        audioDone.store(true);
    });
    std::thread other([&] {
        while (!go.load()) std::this_thread::yield();
        control(audioDone);
    });
    go.store(true);
    audio.join();
    other.join();
    return badBlock;
}

}  // namespace

TEST(Threads, ControlThreadWorksOnThePluginWhileTheAudioThreadRunsBlocks) {
    const int operations = rely::scaled(40000);
    auto instance = rely::startedInstance(kRate, kBlock);
    ASSERT_TRUE(instance);
    ControlFindings findings;
    const long badBlock = blocksBeside(*instance, rely::scaled(2000), [&](const auto&) {
        controlThread(*instance, operations, findings);
    });
    EXPECT_EQ(badBlock, -1) << "output not finite or out of bound by this block";
    EXPECT_EQ(findings.firstProblem, "");
}

TEST(Threads, TailIsAskedWhileRateChangesPrepareTheRunningBlocks) {
    auto instance = rely::startedInstance(kRate, kBlock);
    ASSERT_TRUE(instance);
    ControlFindings findings;
    const long badBlock = blocksBeside(*instance, rely::scaled(1000), [&](const auto& audioDone) {
        settingsThread(*instance, audioDone, findings);
    });
    EXPECT_EQ(badBlock, -1) << "output not finite or out of bound by this block";
    EXPECT_EQ(findings.firstProblem, "");
}
