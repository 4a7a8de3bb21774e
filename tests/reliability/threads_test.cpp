// A host's user-interface thread works on the plug-in while its audio thread runs blocks: writes
// any normalised value (also outside 0..1, infinite or NaN), selects programs, reads display
// texts and takes and loads chunks. Under ThreadSanitizer this shows every shared access is
// race-free; everywhere it shows nothing crashes and the output stays finite and bounded.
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

}  // namespace

TEST(Threads, ControlThreadWorksOnThePluginWhileTheAudioThreadRunsBlocks) {
    const int blocks = rely::scaled(2000);
    const int operations = rely::scaled(40000);
    auto instance = rely::startedInstance(kRate, kBlock);
    ASSERT_TRUE(instance);
    const rely::Stereo input = rely::musicSignal(kInputBlocks * kBlock, kRate, 0.9f);

    std::atomic<bool> go{false};
    long badBlock = -1;
    std::thread audio([&] {
        rely::Stereo out(input.frames());
        while (!go.load()) std::this_thread::yield();
        for (int b = 0; b < blocks && badBlock < 0; ++b) {
            const size_t slot = static_cast<size_t>(b) % kInputBlocks;
            rely::processSlice(*instance, input, out, slot * kBlock, kBlock);
            if (slot + 1 == kInputBlocks && rely::firstOutOfBound(out) >= 0) badBlock = b;
        }
    });
    ControlFindings findings;
    std::thread control([&] {
        while (!go.load()) std::this_thread::yield();
        controlThread(*instance, operations, findings);
    });
    go.store(true);
    audio.join();
    control.join();

    EXPECT_EQ(badBlock, -1) << "output not finite or out of bound by this block";
    EXPECT_EQ(findings.firstProblem, "");
}
