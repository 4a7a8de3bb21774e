// The block-processing frame around a probe effect: slot calls, events, transport, buffers, the
// output scale and the FP control register.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin_internals.h"
#include "probe_plugin.h"
#include "vst2_binding.h"

namespace {

using probe::ProbePlugin;

// Fixture whose tests each start with a probe opened on a recording host and with a callback in
// place. The path under test runs from host.processReplacing through the frame to the probe's
// slots. The probe notes what reached it in slots, prepares, events and context, and the tests
// read those notes after the block returns.
class Frame : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    // Calling this again inside a test replaces the probe and moves fx to the new one. Hooks set
    // on the earlier probe, such as onProcess, must then be assigned again.
    void open(const std::function<void(ProbePlugin&)>& setup = nullptr, bool withCallback = true) {
        fx = &probe::openProbe(host, setup, withCallback);
        // Calls made while opening are dropped, so a test that counts host calls sees those of its
        // own blocks.
        host.calls.clear();
    }

    // Separate input and output buffers of n frames, inputs at 0.5, outputs at a marker.
    void buffers(int32_t n, float outputMarker = 9.0f) {
        // assign sets both length and contents, so values left by an earlier block cannot leak
        // into the next case.
        for (auto* b : {&in0, &in1}) b->assign(static_cast<std::size_t>(n), 0.5f);
        for (auto* b : {&out0, &out1}) b->assign(static_cast<std::size_t>(n), outputMarker);
        // The pointers are taken after assign because it may reallocate the vectors. Taking them
        // afresh also undoes any null or shared channel pointer that a test put in ins or outs.
        ins[0] = in0.data();
        ins[1] = in1.data();
        outs[0] = out0.data();
        outs[1] = out1.data();
    }

    // Buffers are rebuilt only when out0 is too short. block(64) after block(256) reuses the
    // 256-frame buffers, and channel pointers changed by hand after buffers(8) survive a following
    // block(8).
    void block(int32_t n) {
        if (static_cast<int32_t>(out0.size()) < n) buffers(n);
        host.processReplacing(ins, outs, n);
    }

    // Writes straight into the plug-in's input queue, past the MIDI intake, so offsets arrive here
    // unsorted and unlimited. The old count picks the slot and is then raised by one. There is no
    // capacity check, so a test must stay within the queue's size. The tag goes into data1 to tell
    // events with equal offsets apart.
    void queue(int32_t frameOffset, uint8_t tag) {
        mpc::MidiEvent& e =
            mpc::PluginInternals::inputEvents(*fx)[mpc::PluginInternals::inputEventCount(*fx)++];
        // The slot may still hold an event from an earlier block, so it is reset before the fields
        // are filled.
        e = mpc::MidiEvent{};
        e.frameOffset = frameOffset;
        e.status = 0x90;
        e.data1 = tag;
        e.size = 3;
    }

    vhost::Instance host;
    ProbePlugin* fx = nullptr;
    std::vector<float> in0, in1, out0, out1;
    float* ins[2] = {};
    float* outs[2] = {};
};

// Each case has to return before the frame does anything: no prepare, no host call, no raised
// block size, no consumed event and no cleared output. As nothing may change, one queued event and
// one set of buffers serve the whole table.
TEST_F(Frame, BlocksOfNoFramesOrNoObjectTouchNothing) {
    buffers(8, 7.0f);
    queue(3, 1);
    // A copy of the host's record is altered, so the real effect keeps its object and fx can still
    // be inspected.
    AEffect orphan = *host.effect();
    orphan.object = nullptr;
    const struct {
        AEffect* record;
        int32_t frames;
        const char* why;
    } cases[] = {
        {host.effect(), 0, "no frames"},
        {host.effect(), -1, "negative frame count"},
        {host.effect(), std::numeric_limits<int32_t>::min(), "most negative frame count"},
        {&orphan, 8, "record without its object"},
        {nullptr, 8, "no record"},
    };
    for (const auto& c : cases) {
        mpc::vst2::vstProcessReplacing(c.record, ins, outs, c.frames);
        EXPECT_TRUE(fx->slots.empty()) << c.why;
        EXPECT_TRUE(host.calls.empty()) << c.why;
        EXPECT_EQ(fx->maxBlockSize(), 128) << c.why;
        EXPECT_EQ(fx->inputEventCount(), 1) << c.why;
        // Clearing the outputs would turn the 7.0 markers into 0, so unchanged markers show that
        // the buffers were not reached.
        EXPECT_EQ(out0, std::vector<float>(8, 7.0f)) << c.why;
    }
}

TEST_F(Frame, PreparesLazilyWithTheStoredBlockSizeThenRaisesIt) {
    // The stored size is 128, so this block of 256 frames is longer than what the plug-in is
    // prepared for.
    block(256);
    ASSERT_EQ(fx->prepares.size(), 1u);
    EXPECT_EQ(fx->prepares[0].sampleRate, 44100.0);
    EXPECT_EQ(fx->prepares[0].maxBlockSize, 128);  // raised only after prepare
    EXPECT_EQ(fx->maxBlockSize(), 256);
    EXPECT_TRUE(mpc::PluginInternals::prepared(*fx));

    block(64);  // prepared: no second prepare, and a shorter block lowers nothing
    EXPECT_EQ(fx->prepares.size(), 1u);
    EXPECT_EQ(fx->maxBlockSize(), 256);

    // A new rate makes the next block prepare again. That prepare gets the block size raised
    // earlier, 256, although the block itself has 64 frames.
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    block(64);
    ASSERT_EQ(fx->prepares.size(), 2u);
    EXPECT_EQ(fx->prepares[1].sampleRate, 48000.0);
    EXPECT_EQ(fx->prepares[1].maxBlockSize, 256);

    // The host's block size replaces the raised one, even when it repeats the size it set before.
    host.dispatch(effSetBlockSize, 0, 128);
    // The host's size is stored at once, before a block runs; the prepare that goes with it waits
    // for the next block.
    EXPECT_EQ(fx->maxBlockSize(), 128);
    block(64);
    ASSERT_EQ(fx->prepares.size(), 3u);
    EXPECT_EQ(fx->prepares[2].maxBlockSize, 128);
}

// The host's other threads may set the rate or the block size while the engine prepares on the
// audio thread: the setting is not lost, the next block prepares with it.
TEST_F(Frame, RateOrSizeSetDuringPrepareTakesEffectWithTheNextBlock) {
    // The count already includes the running prepare, so the first prepare changes the rate, the
    // second the block size and the third nothing. If finishing a prepare wiped out a change made
    // during it, the later blocks would find the plug-in prepared and the count would stay at 1.
    fx->onPrepare = [](ProbePlugin& p) {
        if (p.prepares.size() == 1) p.setHostSampleRate(48000.0);
        if (p.prepares.size() == 2) p.setMaxBlockSize(512);
    };
    block(64);
    block(64);
    block(64);
    ASSERT_EQ(fx->prepares.size(), 3u);
    EXPECT_EQ(fx->prepares[1].sampleRate, 48000.0);
    EXPECT_EQ(fx->prepares[2].maxBlockSize, 512);
}

TEST_F(Frame, BlockSizeNotAboveZeroPreparesWithTheFrameCount) {
    // With a stored size of 0 or -5 there is no usable maximum, so prepare gets the 64 frames of
    // the block. The stored size is then raised to 64 as well. Setting -5 in the second pass makes
    // the plug-in prepare again, which is why the last prepare is the one checked.
    for (intptr_t stored : {intptr_t{0}, intptr_t{-5}}) {
        host.dispatch(effSetBlockSize, 0, stored);
        block(64);
        ASSERT_FALSE(fx->prepares.empty());
        EXPECT_EQ(fx->prepares.back().maxBlockSize, 64) << "stored block size " << stored;
        EXPECT_EQ(fx->maxBlockSize(), 64);
    }
}

// A prepare that throws must leave the plug-in unprepared and the stored block size at 128, and
// process must not run in that block. The next block then starts again with prepare. The slot list
// includes the failed call, hence two "prepare" entries before "process".
TEST_F(Frame, FailedPrepareStopsTheBlockAndIsRetried) {
    fx->throwInPrepare = true;
    block(32);  // the entry swallows the exception
    EXPECT_FALSE(mpc::PluginInternals::prepared(*fx));
    EXPECT_EQ(fx->slots, (std::vector<std::string>{"prepare"}));
    EXPECT_EQ(fx->maxBlockSize(), 128);
    fx->throwInPrepare = false;
    block(32);
    EXPECT_EQ(fx->slots, (std::vector<std::string>{"prepare", "prepare", "process"}));
}

// The request is a flag and not a counter, so two stores give one reset. The reset comes after
// prepare and before process, and it takes the flag down, so the second block goes directly to
// process.
TEST_F(Frame, TwoResetRequestsResetOnceAfterPrepare) {
    mpc::PluginInternals::resetPending(*fx).store(true);
    mpc::PluginInternals::resetPending(*fx).store(true);
    block(16);
    block(16);
    EXPECT_EQ(fx->slots, (std::vector<std::string>{"prepare", "reset", "process", "process"}));
    EXPECT_FALSE(mpc::PluginInternals::resetPending(*fx).load());
}

TEST_F(Frame, EventsAreSortedStablyClampedAndDeliveredOnce) {
    // Arrival order 5, 2, 5, 2 (tags 1 to 4), and one late event.
    queue(5, 1);
    queue(2, 2);
    queue(5, 3);
    queue(700, 5);
    queue(2, 4);
    block(512);
    // Pairs of offset and tag. Tags 2 and 4 share offset 2, and tags 1 and 3 share offset 5; each
    // pair keeps its arrival order. Offset 700 lies past the block and is limited to the last
    // frame, 512 - 1 = 511.
    const std::pair<int32_t, uint8_t> expected[] = {{2, 2}, {2, 4}, {5, 1}, {5, 3}, {511, 5}};
    ASSERT_EQ(fx->events.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(fx->events[i].frameOffset, expected[i].first) << "event " << i;
        EXPECT_EQ(fx->events[i].data1, expected[i].second) << "event " << i;
    }
    // The context points at the plug-in's own queue and not at a copy, so sorting and limiting
    // happen in place.
    EXPECT_EQ(fx->context.events, fx->inputEvents());
    EXPECT_EQ(fx->inputEventCount(), 0);
    // A second block of the same length finds an empty queue; an event delivered twice would show
    // up here.
    block(512);
    EXPECT_TRUE(fx->events.empty());
}

// The channel arrays reach process as the very pointers the host passed, not as copies. The rate
// is the one set through the dispatcher before the block.
TEST_F(Frame, ContextCarriesBuffersDeclaredCountsAndHostSampleRate) {
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    block(40);
    const mpc::ProcessContext& c = fx->context;
    EXPECT_EQ(c.inputs, ins);
    EXPECT_EQ(c.outputs, outs);
    EXPECT_EQ(c.numInputs, 2);
    EXPECT_EQ(c.numOutputs, 2);
    EXPECT_EQ(c.numFrames, 40);
    EXPECT_EQ(c.sampleRate, 96000.0);
    EXPECT_EQ(c.numEvents, 0);
}

// Checks which transport fields depend on a flag. A field whose flag is missing keeps its default
// even when the host's record holds another value: without the tempo flag the result is 120
// although info.tempo is 90. The sample position has no such condition and is taken whenever the
// host answers.
TEST_F(Frame, TransportComesFromTheHostsTimeInfo) {
    VstTimeInfo info{};
    info.samplePos = 4410.0;
    info.sampleRate = 8000.0;  // never read: the context's rate is the plug-in's
    info.ppqPos = 3.5;
    info.tempo = 90.0;
    info.barStartPos = 3.0;
    info.cycleStartPos = 1.0;
    info.cycleEndPos = 9.0;
    info.timeSigNumerator = 7;
    info.timeSigDenominator = 0;  // passed on as it comes

    const int32_t all = kVstTransportPlaying | kVstTransportRecording | kVstTransportCycleActive |
                        kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid |
                        kVstTimeSigValid;
    struct Case {
        const char* why;
        bool answer;
        int32_t flags;
        bool playing, recording, cycle, tempoValid, ppqValid;
        double tempo, ppq, bar, cycleStart, cycleEnd;
        int32_t num, den;
    };
    // The defaults are a tempo of 120, a 4/4 time signature and zero positions. The last row shows
    // that a denominator of 0 is handed on unchanged, so a plug-in that divides by it has to check
    // it first.
    const Case cases[] = {
        {"host answers null: defaults", false, 0, false, false, false, false, false, 120.0, 0.0,
         0.0, 0.0, 0.0, 4, 4},
        {"only playing and ppq valid", true, kVstTransportPlaying | kVstPpqPosValid, true, false,
         false, false, true, 120.0, 3.5, 0.0, 0.0, 0.0, 4, 4},
        {"every flag", true, all, true, true, true, true, true, 90.0, 3.5, 3.0, 1.0, 9.0, 7, 0},
    };
    for (const Case& c : cases) {
        info.flags = c.flags;
        host.timeInfo = c.answer ? &info : nullptr;
        // Emptied for each case so that the size check below means one time request per block.
        host.calls.clear();
        block(16);
        const mpc::ProcessContext& t = fx->context;
        EXPECT_EQ(t.hasTransport, c.answer) << c.why;
        EXPECT_EQ(t.isPlaying, c.playing) << c.why;
        EXPECT_EQ(t.isRecording, c.recording) << c.why;
        EXPECT_EQ(t.isCycleActive, c.cycle) << c.why;
        EXPECT_EQ(t.tempoValid, c.tempoValid) << c.why;
        EXPECT_EQ(t.ppqPositionValid, c.ppqValid) << c.why;
        EXPECT_EQ(t.tempo, c.tempo) << c.why;
        EXPECT_EQ(t.ppqPosition, c.ppq) << c.why;
        EXPECT_EQ(t.barStartPosition, c.bar) << c.why;
        EXPECT_EQ(t.cycleStartPosition, c.cycleStart) << c.why;
        EXPECT_EQ(t.cycleEndPosition, c.cycleEnd) << c.why;
        EXPECT_EQ(t.samplePosition, c.answer ? 4410.0 : 0.0) << c.why;
        EXPECT_EQ(t.timeSigNumerator, c.num) << c.why;
        EXPECT_EQ(t.timeSigDenominator, c.den) << c.why;
        // The rate stays at the plug-in's 44100 even though the host's record says 8000.
        EXPECT_EQ(t.sampleRate, 44100.0) << c.why;
        ASSERT_EQ(host.calls.size(), 1u) << c.why;
        const vhost::HostCall& call = host.calls[0];
        EXPECT_EQ(call.opcode, audioMasterGetTime);
        EXPECT_TRUE(call.hadEffect);
        EXPECT_EQ(call.index, 0);
        EXPECT_EQ(call.value, 0x3E00);
        EXPECT_EQ(call.opt, 0.0f);
    }
}

// With no callback there is nobody to ask for the time. The block must still reach process, with
// the same defaults as when the host answers null.
TEST_F(Frame, WithoutCallbackTheBlockRunsOnDefaultTransport) {
    open(nullptr, false);
    block(16);
    EXPECT_FALSE(fx->context.hasTransport);
    EXPECT_EQ(fx->context.tempo, 120.0);
    EXPECT_EQ(fx->count("process"), 1);
}

TEST_F(Frame, OutputsAreClearedUnlessProcessedInPlaceOrNull) {
    buffers(8);
    // Output 1 now is input 1. Clearing that output before process would destroy the input, so the
    // frame has to compare the pointers and leave the channel alone.
    outs[1] = ins[1];  // channel 1 in place
    block(8);
    ASSERT_EQ(fx->outputsSeen.size(), 2u);
    EXPECT_EQ(fx->outputsSeen[0], std::vector<float>(8, 0.0f));
    EXPECT_EQ(fx->outputsSeen[1], std::vector<float>(8, 0.5f)) << "in-place input was cleared";

    // Fresh buffers also give channel 1 its own output again, so this time it has to be cleared.
    buffers(8);
    outs[0] = nullptr;
    // A scale other than 1 makes the scaling step run too, so both clearing and scaling have to
    // skip the null channel. out0 keeps its 9.0 marker because nothing points at it any more.
    fx->scale = 0.5f;
    block(8);
    EXPECT_TRUE(fx->outputsSeen[0].empty());
    EXPECT_EQ(fx->outputsSeen[1], std::vector<float>(8, 0.0f));
    EXPECT_EQ(out0, std::vector<float>(8, 9.0f)) << "a null channel's buffer was reached";
}

// The scale is multiplied into the outputs after process. Since process writes 1.0 everywhere, a
// finished sample equals the scale itself. With one buffer behind both channels the result must be
// 0.69984; scaling it twice would give about 0.4898.
TEST_F(Frame, OutputScaleIsAppliedOnceToEachDistinctBuffer) {
    const float velmoraxScale = 0.69984f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* why;
        float scale;
        bool sharedBuffer;
        float expected;
    };
    const Case cases[] = {
        {"separate buffers", velmoraxScale, false, velmoraxScale},
        {"one buffer for both channels is not scaled twice", velmoraxScale, true, velmoraxScale},
        {"a scale of exactly 1 leaves the samples", 1.0f, false, 1.0f},
        {"a NaN scale still runs the loop", nan, false, nan},
    };
    for (const Case& c : cases) {
        buffers(4);
        if (c.sharedBuffer) outs[1] = outs[0];
        fx->scale = c.scale;
        fx->onProcess = [](ProbePlugin&, mpc::ProcessContext& ctx) {
            for (int32_t ch = 0; ch < ctx.numOutputs; ++ch)
                for (int32_t i = 0; i < ctx.numFrames; ++i) ctx.outputs[ch][i] = 1.0f;
        };
        block(4);
        for (int32_t ch = 0; ch < 2; ++ch)
            for (int32_t i = 0; i < 4; ++i) {
                const float sample = outs[ch][i];
                // NaN is not equal to itself, so EXPECT_EQ could not confirm this case.
                if (std::isnan(c.expected))
                    EXPECT_TRUE(std::isnan(sample)) << c.why;
                else
                    EXPECT_EQ(sample, c.expected) << c.why << ", channel " << ch;
            }
    }
}

// Output events go to the host after process and only if the plug-in is marked as sending MIDI.
// The queue is emptied in both cases, otherwise unsent events would pile up from block to block.
TEST_F(Frame, OutputEventsAreSentOnlyWhenThePluginSendsMidi) {
    const auto emit = [](ProbePlugin& p, mpc::ProcessContext&) {
        EXPECT_EQ(p.outputEventCount(), 0) << "queue not emptied before process";
        mpc::MidiEvent e;
        e.frameOffset = 900;  // neither sorted nor clamped on the way out
        e.status = 0x80;
        e.data1 = 60;
        e.data2 = 64;
        e.size = 3;
        EXPECT_TRUE(p.queueOutputEvent(e));
    };
    fx->onProcess = emit;
    block(16);
    // The second block is needed for the check inside emit, which would find the first block's
    // event if the queue had been kept.
    block(16);
    EXPECT_EQ(host.countCalls(audioMasterProcessEvents), 0);
    EXPECT_TRUE(host.receivedMidi.empty());

    open([&](ProbePlugin& p) { p.setSendsMidi(true); });
    fx->onProcess = emit;
    block(16);
    // Sending also leaves the queue empty at the end of the block.
    EXPECT_EQ(fx->outputEventCount(), 0);
    ASSERT_EQ(host.receivedMidi.size(), 1u);
    const VstMidiEvent& m = host.receivedMidi[0];
    EXPECT_EQ(m.type, kVstMidiType);
    EXPECT_EQ(m.byteSize, 32);
    // 900 lies far beyond this 16-frame block and arrives unchanged, so limiting the offset is
    // left to the plug-in.
    EXPECT_EQ(m.deltaFrames, 900);
    EXPECT_EQ(m.flags, 0);
    // midiData holds char, which may be signed, and then 0x80 would compare as a negative number
    // without the cast.
    EXPECT_EQ(static_cast<uint8_t>(m.midiData[0]), 0x80);
    EXPECT_EQ(m.midiData[1], 60);
    EXPECT_EQ(m.midiData[2], 64);
    EXPECT_EQ(m.midiData[3], 0);
}

// The register is the calling thread's: the block must hand it back exactly as it found it.
TEST_F(Frame, FlushToZeroIsOnInsideProcessAndRestoredAfterTheBlock) {
    // Kept so that each case can put the test thread's register back.
    const mpc::FpControlWord original = mpc::readFpControl();
    // Four cases: flushing off or on at the start, and process returning or throwing. The throwing
    // ones show that the register is also restored on the exception path.
    for (bool startFlushing : {false, true}) {
        for (bool processThrows : {false, true}) {
            const mpc::FpControlWord before = startFlushing ? original | mpc::kFlushToZeroBits
                                                            : original & ~mpc::kFlushToZeroBits;
            mpc::writeFpControl(before);
            fx->throwInProcess = processThrows;
            // Zeroed so that a value noted in the previous case cannot pass for this one.
            fx->fpControlInProcess = 0;
            block(16);
            const mpc::FpControlWord after = mpc::readFpControl();
            const bool flushingAfter = probe::denormalsFlush();
            // Both readings are taken before this line, and the original state is back before the
            // checks run, so neither a failed check nor the next case works under altered
            // floating-point settings.
            mpc::writeFpControl(original);
            SCOPED_TRACE(testing::Message()
                         << "start flushing " << startFlushing << ", throws " << processThrows);
            EXPECT_EQ(fx->fpControlInProcess, before | mpc::kFlushToZeroBits)
                << "only the flush-to-zero bits may change";
            EXPECT_TRUE(fx->denormalFlushedInProcess);
            EXPECT_EQ(after, before);
            EXPECT_EQ(flushingAfter, startFlushing);
        }
    }
}

}  // namespace
