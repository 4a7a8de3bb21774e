#include <gtest/gtest.h>

#include <locale.h>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "json_text.h"
#include "plugin_internals.h"
#include "test_plugins.h"
#include "vst2_binding.h"

namespace {

using testfx::RecordingPlugin;

constexpr int32_t kDescriptor = 1;
constexpr int32_t kSetPlain = 2;
constexpr int32_t kGetPlain = 3;

// Identity, one parameter of each kind that shows a rule of the text, and two programs.
class TinyPlugin : public RecordingPlugin {
public:
    TinyPlugin() {
        setName("Tiny");
        setVendor("Lab");
        setUniqueId(static_cast<int32_t>(0xF0000001u));  // printed unsigned
        setVersion(7);
        setInstrument(true);
        setNumInputs(1);
        mpc::Parameter gain = probe::floatParam("gain", -24.0f, 12.0f, 0.7f);
        gain.name = "Gain";
        gain.unit = "dB";
        gain.skew = 0.5f;
        gain.decimals = 1;
        addParameter(gain);
        addParameter(mpc::makeChoiceParameter("mode", "Mode", {"Soft", "Hard"}, 1));
        mpc::Parameter on = probe::boolParam("on", true);
        on.log = true;
        on.choices = {"ignored"};  // only a choice parameter lists labels
        addParameter(on);
        addProgram("First", nullptr, 0);
        const mpc::ParamSetting two[] = {{0, 0.1f}};
        addProgram("Two", two, 1);
    }
};

std::string describe(mpc::Plugin& plugin) {
    char* text = nullptr;
    const intptr_t length = mpc::vst2::extendedRequest(plugin, kDescriptor, &text);
    EXPECT_NE(text, nullptr);
    if (text == nullptr) return std::string();
    EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(text))
        << "NUL-terminated, length given";
    return std::string(text, static_cast<std::size_t>(length));
}

const char kTinyDescriptor[] =
    R"({"sdkTools":1,"name":"Tiny","vendor":"Lab","uniqueId":4026531841,"version":7,)"
    R"("isInstrument":true,"mpe":false,"numInputs":1,"numOutputs":2,"params":[)"
    R"({"index":0,"id":"gain","name":"Gain","unit":"dB","kind":"float","min":-24,"max":12,)"
    R"("default":0.699999988,"skew":0.5,"log":false,"decimals":1,"choices":[]},)"
    R"({"index":1,"id":"mode","name":"Mode","unit":"","kind":"choice","min":0,"max":1,)"
    R"("default":1,"skew":1,"log":false,"decimals":2,"choices":["Soft","Hard"]},)"
    R"({"index":2,"id":"on","name":"on","unit":"","kind":"bool","min":0,"max":1,)"
    R"("default":1,"skew":1,"log":true,"decimals":2,"choices":[]}],)"
    R"("programs":[{"name":"First","values":[0.699999988,1,1]},)"
    R"({"name":"Two","values":[0.100000001,1,1]}]})";

TEST(Descriptor, TextInFull) {
    TinyPlugin plugin;
    EXPECT_EQ(describe(plugin), kTinyDescriptor);
}

TEST(Descriptor, RepeatedRequestGivesTheSameTextWhateverTheValues) {
    TinyPlugin plugin;
    const std::string first = describe(plugin);
    plugin.setParameterNormalized(0, 0.1f);
    EXPECT_EQ(describe(plugin), first);
}

TEST(Descriptor, EmptyPluginAndOddKinds) {
    RecordingPlugin empty;
    empty.setMpeSwitch(0);  // "mpe" follows the role, not the parameters behind it
    EXPECT_EQ(
        describe(empty),
        R"({"sdkTools":1,"name":"","vendor":"","uniqueId":0,"version":0,"isInstrument":false,)"
        R"("mpe":true,"numInputs":2,"numOutputs":2,"params":[],"programs":[]})");

    RecordingPlugin odd;
    mpc::Parameter p = probe::intParam("n", 1.0f, 15.0f, 15.0f);
    odd.addParameter(p);
    p.kind = static_cast<mpc::ParamKind>(9);
    odd.addParameter(p);
    const std::string text = describe(odd);
    EXPECT_NE(text.find(R"("index":0,"id":"n","name":"n","unit":"","kind":"int","min":1,"max":15,)"
                        R"("default":15,)"),
              std::string::npos);
    EXPECT_NE(text.find(R"("index":1,"id":"n","name":"n","unit":"","kind":"float",)"),
              std::string::npos)
        << "an unknown kind reads as float";
}

TEST(Descriptor, PluginNameEndsAtItsFirstNul) {
    RecordingPlugin plugin;
    plugin.setName("Ab\0cd");
    EXPECT_EQ(describe(plugin).rfind(R"({"sdkTools":1,"name":"Ab","vendor":"",)", 0), 0u);
}

TEST(JsonString, EscapesQuoteBackslashAndControlBytes) {
    struct Case {
        std::string in;
        const char* out;
        const char* why;
    };
    const Case cases[] = {
        {"a\"b\\c\td", R"("a\"b\\c\u0009d")", "quote, backslash, tab"},
        {"line\n", R"("line\u000a")", "newline as \\u with lowercase hex"},
        {std::string("x\0y", 3), R"("x\u0000y")", "an embedded NUL is part of the text"},
        {"\x1f\x7f", "\"\\u001f\x7f\"", "0x1F escaped, 0x7F copied"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\"", "UTF-8 passes through"},
        {"\xff", "\"\xff\"", "any byte from 0x80 is copied"},
        {"", R"("")", "empty"},
        {"/", R"("/")", "slash is not escaped"},
    };
    for (const Case& c : cases) {
        std::string out = "prefix";
        mpc::appendJsonString(out, c.in);
        EXPECT_EQ(out, std::string("prefix") + c.out) << c.why;
    }
}

TEST(Descriptor, IdsAreEscapedInTheText) {
    RecordingPlugin plugin;
    plugin.addParameter(probe::floatParam("q\"b\\t\t\xc3\xa9", 0.0f, 1.0f, 0.0f));
    EXPECT_NE(describe(plugin).find("\"id\":\"q\\\"b\\\\t\\u0009\xc3\xa9\""), std::string::npos);
}

TEST(Descriptor, DecimalCommaLocaleChangesNothing) {
    const char* commaName = testfx::decimalCommaLocale();
    if (commaName == nullptr)
        GTEST_SKIP() << "no decimal-comma locale installed (Debian: locales-all)";
    TinyPlugin plugin;
    // Both ways a host may set its locale: for the calling thread and for the process.
    const locale_t comma = newlocale(LC_ALL_MASK, commaName, static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(comma);
    const std::string threadText = describe(plugin);
    uselocale(previous);
    freelocale(comma);
    const std::string before(std::setlocale(LC_ALL, nullptr));
    ASSERT_NE(std::setlocale(LC_ALL, commaName), nullptr);
    const std::string processText = describe(plugin);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(threadText, kTinyDescriptor);
    EXPECT_EQ(processText, kTinyDescriptor);
}

TEST(BulkValues, SetWritesEveryParameterWithoutTellingTheHost) {
    TinyPlugin plugin;
    testfx::CallRecorder host;
    host.attach(plugin);
    const float block[4] = {3.0f, 99.0f, 0.0f, 0.0f};  // count, then plain values
    int32_t count = 3;
    unsigned char bytes[sizeof block];
    std::memcpy(bytes, block, sizeof block);
    std::memcpy(bytes, &count, sizeof count);

    EXPECT_EQ(mpc::vst2::extendedRequest(plugin, kSetPlain, bytes), 3);
    EXPECT_EQ(plugin.plainValue(0), 12.0f) << "clamped by the mapping";
    EXPECT_EQ(plugin.plainValue(1), 0.0f);
    EXPECT_EQ(plugin.plainValue(2), 0.0f);
    EXPECT_EQ(plugin.changes.size(), 3u);
    EXPECT_TRUE(mpc::PluginInternals::resetPending(plugin).load());
    EXPECT_TRUE(host.calls.empty());
}

TEST(BulkValues, SetWithWrongCountChangesNothing) {
    for (int32_t count : {2, 4, 0, -3}) {
        TinyPlugin plugin;
        unsigned char bytes[4 + 4 * 4] = {};
        std::memcpy(bytes, &count, sizeof count);
        EXPECT_EQ(mpc::vst2::extendedRequest(plugin, kSetPlain, bytes), 0) << count;
        EXPECT_TRUE(plugin.changes.empty()) << count;
        EXPECT_FALSE(mpc::PluginInternals::resetPending(plugin).load()) << count;
    }
}

TEST(BulkValues, GetWritesExactlyOneValuePerParameter) {
    TinyPlugin plugin;
    plugin.setParameterPlain(0, -6.0f);
    float room[4] = {-1.0f, -1.0f, -1.0f, 12345.0f};
    EXPECT_EQ(mpc::vst2::extendedRequest(plugin, kGetPlain, room), 3);
    EXPECT_EQ(room[0], plugin.plainValue(0));
    EXPECT_EQ(room[1], 1.0f);
    EXPECT_EQ(room[2], 1.0f);
    EXPECT_EQ(room[3], 12345.0f) << "nothing past the last parameter";
}

TEST(BulkValues, GetThenSetRestoresThePlainValues) {
    TinyPlugin source, target;
    source.setParameterPlain(0, 3.25f);
    source.setParameterPlain(1, 0.0f);
    unsigned char bytes[4 + 3 * 4];
    const int32_t count = 3;
    std::memcpy(bytes, &count, sizeof count);
    ASSERT_EQ(mpc::vst2::extendedRequest(source, kGetPlain, bytes + 4), 3);
    ASSERT_EQ(mpc::vst2::extendedRequest(target, kSetPlain, bytes), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(target.plainValue(i), source.plainValue(i)) << i;
}

TEST(ExtendedRequest, NullPointerOrUnknownSelectorIsRefused) {
    TinyPlugin plugin;
    for (int32_t selector : {0, kDescriptor, kSetPlain, kGetPlain, 4, -1})
        EXPECT_EQ(mpc::vst2::extendedRequest(plugin, selector, nullptr), 0) << selector;
    float room[8] = {};
    for (int32_t selector : {0, 4, -1, 0x7FFFFFFF})
        EXPECT_EQ(mpc::vst2::extendedRequest(plugin, selector, room), 0);
    EXPECT_TRUE(mpc::PluginInternals::descriptorText(plugin).empty());
    EXPECT_TRUE(plugin.changes.empty());
}

}  // namespace
