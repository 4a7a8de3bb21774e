// The state chunk, the event intake and the vendor requests of the real plug-in binary, through
// our host and the dispatcher.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "instance_chunk.h"
#include "test_data.h"
#include "vendor_requests.h"
#include "vst_host.h"

namespace {

using testfx::chunkOf;

// Both codes travel as the index argument of effVendorSpecific; the value argument then picks the
// operation and the pointer carries its data.
const int32_t kMpcs = mpc::kDescriptorRequest;
const int32_t kMpes = mpc::kMpeRequest;

// Two instances from one loaded binary, made anew for each test, so a test can change `a` and use
// `b` as an untouched receiver.
class StateRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.ok()) << lib.error();
        ASSERT_TRUE(a.open(lib.entry()));
        ASSERT_TRUE(b.open(lib.entry()));
    }
    // GoogleTest runs this even after a fatal failure in SetUp, so close() also meets instances
    // that were never opened.
    void TearDown() override {
        a.close();
        b.close();
    }

    // Declared before the instances and so destroyed after them: the plug-in's code must still be
    // loaded while they go away.
    vhost::Library lib{VELMORAX_PLUGIN_PATH};
    vhost::Instance a, b;
};

TEST_F(StateRequests, GetChunkGivesTheFreshStateAndKeepsItsBytes) {
    EXPECT_EQ(a.dispatch(effGetChunk, 0, 0, nullptr), 0);
    void* data = nullptr;
    const intptr_t size = a.dispatch(effGetChunk, 1, 0, &data);  // bank or program: same chunk
    ASSERT_NE(data, nullptr);
    // A copy, because `data` points at memory the plug-in keeps and the test compares it again
    // after a parameter change.
    const std::vector<uint8_t> first(static_cast<uint8_t*>(data),
                                     static_cast<uint8_t*>(data) + size);
    EXPECT_EQ(first, testdata::hexBytes(testdata::read("velmorax_fresh_chunk.hex")));

    // The bytes stay as they were until the next request, which sees the new value.
    a.setParameter(0, 0.25f);
    EXPECT_EQ(std::memcmp(data, first.data(), first.size()), 0);
    EXPECT_NE(chunkOf(a), first);
}

TEST_F(StateRequests, SetChunkCarriesStateBetweenInstances) {
    // Gives each parameter its own value, 5/17 or about 0.294 for parameter 5, so that swapped or
    // skipped records show up in the comparison.
    for (int32_t i = 0; i < a.effect()->numParams; ++i)
        a.setParameter(i, static_cast<float>(i) / 17.0f);
    std::vector<uint8_t> chunk = chunkOf(a);
    ASSERT_FALSE(chunk.empty());
    // The refused loads come before the good one, which thus also shows that they leave `b` able
    // to load.
    EXPECT_EQ(b.dispatch(effSetChunk, 0, -1, chunk.data()), 0) << "negative byte count";
    EXPECT_EQ(b.dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()) - 5, chunk.data()), 0)
        << "cut inside the last record";
    EXPECT_EQ(b.dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data()), 1);
    for (int32_t i = 0; i < a.effect()->numParams; ++i)
        EXPECT_EQ(b.getParameter(i), a.getParameter(i)) << i;
    EXPECT_EQ(b.countCalls(audioMasterAutomate), 0) << "a chunk load tells the host nothing";
}

TEST_F(StateRequests, ProcessEventsAlwaysAnswersOne) {
    std::vector<VstMidiEvent> events(600);
    std::vector<VstEvent*> pointers;
    for (VstMidiEvent& e : events) {
        e.type = kVstMidiType;
        e.byteSize = sizeof e;
        e.midiData[0] = static_cast<char>(0x90);
        pointers.push_back(reinterpret_cast<VstEvent*>(&e));
    }
    // VstEvents declares a shorter pointer array than the 600 entries needed, so the block is raw
    // bytes with room for the header and all the pointers.
    std::vector<unsigned char> storage(sizeof(VstEvents) + pointers.size() * sizeof(VstEvent*));
    auto* block = reinterpret_cast<VstEvents*>(storage.data());
    block->numEvents = static_cast<int32_t>(pointers.size());
    // Copied by byte offset, since indexing `events` would run past its declared length.
    std::memcpy(storage.data() + offsetof(VstEvents, events), pointers.data(),
                pointers.size() * sizeof(VstEvent*));

    a.start(44100.0, 64);
    EXPECT_EQ(a.dispatch(effProcessEvents, 0, 0, nullptr), 1);
    EXPECT_EQ(a.dispatch(effProcessEvents, 0, 0, block), 1);
    // No audio runs between the two blocks, so 1200 events arrive before the processReplacing call
    // below can take any.
    EXPECT_EQ(a.dispatch(effProcessEvents, 0, 0, block), 1) << "surplus events are dropped quietly";
    std::vector<float> in(64, 0.0f), outL(64), outR(64);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    a.processReplacing(inputs, outputs, 64);
}

TEST_F(StateRequests, DescriptorThroughTheVendorRequest) {
    char* text = nullptr;
    const intptr_t length = a.dispatch(effVendorSpecific, kMpcs, 1, &text);
    ASSERT_NE(text, nullptr);
    // The string is built from the returned length, so the check does not depend on a terminator.
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), testdata::velmoraxDescriptor());
    EXPECT_EQ(a.dispatch(effVendorSpecific, fourCharCode("MPcS"), 1, &text), 0);
    // With a 32-bit intptr_t the shifted bit would be cut off, leaving plain 1 and repeating the
    // first request.
    if (sizeof(intptr_t) == 8) {
        // Only the low 32 bits of the value are the selector.
        const intptr_t highBits = static_cast<intptr_t>(static_cast<uint64_t>(1) << 40);
        EXPECT_EQ(a.dispatch(effVendorSpecific, kMpcs, highBits | 1, &text), length);
    }
}

TEST_F(StateRequests, BulkValuesThroughTheVendorRequest) {
    const int32_t n = a.effect()->numParams;
    std::vector<float> plain(static_cast<std::size_t>(n));
    a.setParameter(5, 0.5f);
    ASSERT_EQ(a.dispatch(effVendorSpecific, kMpcs, 3, plain.data()), n);
    // The range is 150 to 12000 Hz, so the middle position gives sqrt(150 x 12000) = 1341.64.
    EXPECT_NEAR(plain[5], 1341.64f, 0.01f) << "geometric mean of the filter range";

    // The layout is a 4-byte count followed by that many 4-byte floats in parameter order.
    std::vector<unsigned char> request(4 + 4 * static_cast<std::size_t>(n));
    std::memcpy(request.data(), &n, 4);
    std::memcpy(request.data() + 4, plain.data(), 4 * plain.size());
    EXPECT_EQ(b.dispatch(effVendorSpecific, kMpcs, 2, request.data()), n);
    // Exact equality: plain values must map back to the very same normalised ones. Parameter 5 is
    // the one moved in `a`.
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(b.getParameter(i), a.getParameter(i)) << i;
    EXPECT_EQ(b.countCalls(audioMasterAutomate), 0);
    // The floats stay complete and only the count changes, so the refusal rests on the count
    // alone.
    const int32_t wrong = n - 1;
    std::memcpy(request.data(), &wrong, 4);
    EXPECT_EQ(b.dispatch(effVendorSpecific, kMpcs, 2, request.data()), 0);
}

TEST_F(StateRequests, MpeRequestsAnswerZero) {
    int32_t record[16] = {64};
    for (intptr_t operation : {0, 1, 2, 3})
        EXPECT_EQ(a.dispatch(effVendorSpecific, kMpes, operation, record), 0);
    // Starts at 1 because element 0 was filled by the test; the rest must still be zero after all
    // four operations.
    for (int32_t k = 1; k < 16; ++k) EXPECT_EQ(record[k], 0);
}

}  // namespace
