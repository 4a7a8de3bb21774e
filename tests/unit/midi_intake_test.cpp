/*
 * Tests how a host's block of events becomes entries in the plug-in's input queue. Helpers build
 * VST2 MIDI events and lay pointers to them out as a host would; queueInputEvents then reads that
 * block into a recording plug-in, whose queue is inspected. No audio block runs here, so the queue
 * keeps its contents between calls until a test sets the count back to zero. The cases cover which
 * entries are kept, how many bytes a message has and what happens when the queue is full.
 */
#include <gtest/gtest.h>

#include <vector>

#include "plugin_internals.h"
#include "test_plugins.h"
#include "vst2_binding.h"

namespace {

// The braces zero the remaining fields. The status is cast because midiData holds char, and the
// bits of values from 0x80 up must be kept.
VstMidiEvent midi(int32_t deltaFrames, uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = deltaFrames;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    return e;
}

// A VstEvents block of any length: the header followed by the whole pointer array, as hosts
// lay it out.
class EventBlock {
public:
    // Stores the pointers and not the events, so the caller's events must outlive the block.
    explicit EventBlock(std::vector<VstEvent*> entries) {
        storage_.resize(sizeof(VstEvents) + entries.size() * sizeof(VstEvent*));
        auto* block = reinterpret_cast<VstEvents*>(storage_.data());
        block->numEvents = static_cast<int32_t>(entries.size());
        // Going through a pointer lets the loop write past the array length that VstEvents
        // declares, into the extra room reserved above.
        VstEvent** list = block->events;
        for (std::size_t i = 0; i < entries.size(); ++i) list[i] = entries[i];
    }
    const VstEvents* get() const { return reinterpret_cast<const VstEvents*>(storage_.data()); }

private:
    std::vector<unsigned char> storage_;
};

VstEvent* asEvent(VstMidiEvent& e) { return reinterpret_cast<VstEvent*>(&e); }

// Five entries go in and two come out. The sysex event, the null entry and the event of type 2 are
// passed over without leaving gaps, so the note-off lands directly behind the note-on.
TEST(MidiIntake, KeepsMidiEventsInOrderAndSkipsTheRest) {
    VstMidiEvent noteOn = midi(10, 0x90, 60, 100);
    VstMidiEvent noteOff = midi(-5, 0x80, 60, 0);  // negative offset is raised to 0
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    VstMidiEvent otherKind = midi(3, 0x90, 1, 1);
    otherKind.type = 2;
    EventBlock block({reinterpret_cast<VstEvent*>(&sysex), nullptr, asEvent(noteOn),
                      asEvent(otherKind), asEvent(noteOff)});

    testfx::RecordingPlugin plugin;
    mpc::vst2::queueInputEvents(plugin, block.get());

    ASSERT_EQ(plugin.inputEventCount(), 2);
    const mpc::MidiEvent& first = plugin.inputEvents()[0];
    EXPECT_EQ(first.frameOffset, 10);
    EXPECT_EQ(first.status, 0x90);
    EXPECT_EQ(first.data1, 60);
    EXPECT_EQ(first.data2, 100);
    EXPECT_EQ(first.size, 3);
    EXPECT_EQ(plugin.inputEvents()[1].frameOffset, 0);
    EXPECT_EQ(plugin.inputEvents()[1].status, 0x80);
}

TEST(MidiIntake, NullOrEmptyBlockQueuesNothing) {
    testfx::RecordingPlugin plugin;
    mpc::vst2::queueInputEvents(plugin, nullptr);
    VstEvents empty{};
    // A negative count has to be treated like an empty block and not as a large unsigned number.
    empty.numEvents = -3;
    mpc::vst2::queueInputEvents(plugin, &empty);
    EXPECT_EQ(plugin.inputEventCount(), 0);
}

// The size tells how many bytes of a message count. Program change and channel pressure have one
// data byte and so size 2; for 0xF0 and above it depends on the single status value.
TEST(MidiIntake, SizeFollowsTheStatusByte) {
    struct Case {
        uint8_t status;
        uint8_t size;
        const char* why;
    };
    const Case cases[] = {
        {0x45, 3, "a data byte in the status position counts as a channel message"},
        {0x80, 3, "note off"},
        {0x90, 3, "note on"},
        {0xBF, 3, "last controller status"},
        {0xC0, 2, "program change"},
        {0xC3, 2, "program change, channel 4"},
        {0xDF, 2, "channel pressure, last channel"},
        {0xE0, 3, "pitch bend"},
        {0xEF, 3, "pitch bend, last channel"},
        {0xF0, 1, "sysex start as a short message"},
        {0xF1, 2, "time code quarter frame"},
        {0xF2, 3, "song position"},
        {0xF3, 2, "song select"},
        {0xF6, 1, "tune request"},
        {0xF8, 1, "clock"},
        {0xFF, 1, "reset"},
    };
    for (const Case& c : cases) {
        // A new plug-in for each case keeps the event at index 0.
        testfx::RecordingPlugin plugin;
        VstMidiEvent e = midi(0, c.status, 0x05, 0x40);
        EventBlock block({asEvent(e)});
        mpc::vst2::queueInputEvents(plugin, block.get());
        ASSERT_EQ(plugin.inputEventCount(), 1) << c.why;
        EXPECT_EQ(plugin.inputEvents()[0].size, c.size) << c.why;
        // Data bytes are kept as received, whatever the size says.
        EXPECT_EQ(plugin.inputEvents()[0].data1, 0x05) << c.why;
        EXPECT_EQ(plugin.inputEvents()[0].data2, 0x40) << c.why;
    }
}

TEST(MidiIntake, QueueHoldsAtMost1024AcrossCalls) {
    std::vector<VstMidiEvent> events;
    for (int32_t i = 0; i < 1200; ++i)
        events.push_back(midi(i, 0x90, static_cast<uint8_t>(i & 0x7F), 1));
    // Pointers are collected only after the events vector is complete, since a growing vector may
    // move its elements.
    std::vector<VstEvent*> firstHalf, secondHalf;
    for (int32_t i = 0; i < 600; ++i)
        firstHalf.push_back(asEvent(events[static_cast<std::size_t>(i)]));
    for (int32_t i = 600; i < 1200; ++i)
        secondHalf.push_back(asEvent(events[static_cast<std::size_t>(i)]));
    EventBlock first(firstHalf), second(secondHalf);

    testfx::RecordingPlugin plugin;
    mpc::vst2::queueInputEvents(plugin, first.get());
    EXPECT_EQ(plugin.inputEventCount(), 600);
    // After 600 events there is room for 1024 - 600 = 424 more, so 176 of these 600 are dropped.
    // The oldest events stay and the newest are lost.
    mpc::vst2::queueInputEvents(plugin, second.get());
    ASSERT_EQ(plugin.inputEventCount(), mpc::kMaxEvents);
    // The first 1024 arrived; the last 176 of the second call were dropped.
    EXPECT_EQ(plugin.inputEvents()[1023].frameOffset, 1023);

    // Setting the count to zero is enough to empty the queue; the next event is written to slot 0
    // again.
    mpc::PluginInternals::inputEventCount(plugin) = 0;  // as the frame leaves it after a block
    mpc::vst2::queueInputEvents(plugin, first.get());
    EXPECT_EQ(plugin.inputEventCount(), 600);
    EXPECT_EQ(plugin.inputEvents()[0].frameOffset, 0);
}

}  // namespace
