// The bundle as Debian's LV2 host library reads it, against what the VST 2.x binary reports of
// itself (its descriptor, effCanBeAutomated, effGetChunk): for each edition, the description holds
// the parameter table, the presets hold the programs, and a preset applied by the library sounds
// as the selected program does.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "instance_chunk.h"
#include "json_value.h"
#include "lv2_host.h"
#include "signals.h"
#include "velmorax_lv2.h"
#include "vendor_requests.h"
#include "vst_host.h"

namespace {

// Loads the bundle into one lilv world shared by the suite, then checks each edition against the
// JSON descriptor its VST binary returns. SetUp finds the plug-in by URI, opens a new VST instance
// and parses the descriptor into reported, which the tests read as the expected side. Two tests
// only query the description. The third loads each preset, restores it into an LV2 instance
// through Ports and compares saved state and audio with a VST instance set to the same program.
constexpr const char* kModBrand = "http://moddevices.com/ns/mod#brand";
constexpr const char* kModLabel = "http://moddevices.com/ns/mod#label";

// One edition under test. The channel count also fixes the expected port layout: audio inputs from
// index 0, then as many audio outputs, then the controls.
struct Edition {
    const char* uri;
    uint32_t channels;
    const char* name;
};

// GoogleTest finds this by argument-dependent lookup and prints the URI in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Edition& e, std::ostream* os) { *os << e.uri; }

const Edition kEditions[] = {{kVelmoraxUri, 2, "Velmorax"}, {kVelmoraxMonoUri, 1, "Velmorax Mono"}};

// A null node reads as an empty string, so a missing value shows up as a failed comparison rather
// than a crash. The node is not freed here; whoever owned it still does.
std::string text(const LilvNode* node) { return node != nullptr ? lilv_node_as_string(node) : ""; }

class LilvBundle : public ::testing::TestWithParam<Edition> {
protected:
    static void SetUpTestSuite() {
        // Our bundle and the LV2 vocabularies, which name the plug-in classes; nothing else.
        setenv("LV2_PATH", VELMORAX_LV2_DIR ":/usr/lib/lv2", 1);
        // lilv reads LV2_PATH when it loads everything, so the variable has to be set before the
        // load. Loading once per suite means both editions query the same world.
        world = lilv_world_new();
        lilv_world_load_all(world);
    }
    static void TearDownTestSuite() { lilv_world_free(world); }

    // A fatal failure here makes GoogleTest skip the test body, so the tests use plugin, vst and
    // reported without checking them again.
    void SetUp() override {
        LilvNode* node = lilv_new_uri(world, GetParam().uri);
        // The plug-in belongs to the world and is never freed here; only the URI node made for the
        // lookup is.
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        ASSERT_NE(plugin, nullptr) << GetParam().uri << " not found in " << VELMORAX_LV2_DIR;
        ASSERT_TRUE(library.ok()) << library.error();
        ASSERT_TRUE(vst.open(library.entry()));
        char* descriptor = nullptr;
        // The call returns the length of the text and stores its address in descriptor. The text
        // is then copied by that length, so nothing depends on a terminating zero.
        const intptr_t length = vst.dispatch(effVendorSpecific, mpc::kDescriptorRequest,
                                             mpc::kSelectorDescriptor, &descriptor);
        ASSERT_GT(length, 0);
        reported = render::parseJson(std::string(descriptor, static_cast<size_t>(length)));
    }

    // The fixture owns each node made here until the test ends, so the result can go straight into
    // a lilv call. Growing the vector moves the owning pointers but not the nodes, so pointers
    // returned earlier stay valid.
    LilvNode* uri(const char* text) {
        nodes.emplace_back(lilv_new_uri(world, text), lilv_node_free);
        return nodes.back().get();
    }
    bool has(const LilvPort* port, const char* property) {
        return lilv_port_has_property(plugin, port, uri(property));
    }
    // The plug-in's one value of the property, as text; empty when it has none or several.
    std::string value(const char* property) {
        LilvNodes* values = lilv_plugin_get_value(plugin, uri(property));
        // The text is copied out before the collection is freed, because the node belongs to the
        // collection.
        const std::string out = values != nullptr && lilv_nodes_size(values) == 1
                                    ? text(lilv_nodes_get_first(values))
                                    : std::string();
        lilv_nodes_free(values);
        return out;
    }
    // Only a reply of exactly 1 counts as yes. The answer decides which parameters must have a
    // port and which values a preset must carry.
    bool automatable(size_t index) {
        return vst.dispatch(effCanBeAutomated, static_cast<int32_t>(index)) == 1;
    }
    // Index of the first port after the audio ports, which take one input and one output per
    // channel: 4 for stereo, 2 for mono.
    uint32_t firstControl() const { return 2 * GetParam().channels; }

    static LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
    // Declared before vst, so it is destroyed after it: the instance closes while the library it
    // came from is still there.
    vhost::Library library{VELMORAX_PLUGIN_PATH};
    vhost::Instance vst;
    render::JsonValue reported;
    std::vector<std::unique_ptr<LilvNode, void (*)(LilvNode*)>> nodes;
};

LilvWorld* LilvBundle::world = nullptr;

TEST_P(LilvBundle, DescribesThePlugin) {
    LilvNode* name = lilv_plugin_get_name(plugin);
    EXPECT_EQ(text(name), GetParam().name);
    lilv_node_free(name);
    LilvNode* author = lilv_plugin_get_author_name(plugin);
    EXPECT_EQ(text(author), reported["vendor"].text);
    lilv_node_free(author);
    EXPECT_EQ(text(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))),
              LV2_CORE__PitchPlugin);
    // Pedalboards show the brand and a label of at most 16 characters; hosts show the comment.
    EXPECT_EQ(value(kModBrand), reported["vendor"].text);
    // The length check alone would pass on a missing label, since value() gives an empty string;
    // the comparison with the name rules that out. The longer name, "Velmorax Mono", has 13
    // characters.
    EXPECT_EQ(value(kModLabel), GetParam().name);
    EXPECT_LE(value(kModLabel).size(), 16u);
    // A comment given more than once also fails the length check, because value() returns an empty
    // string unless there is exactly one.
    const std::string comment = value(LILV_NS_RDFS "comment");
    EXPECT_GT(comment.size(), 100u);
    EXPECT_EQ(comment.find('\n'), std::string::npos) << "one paragraph";

    const uint32_t channels = GetParam().channels;
    // In the stereo edition ports 0 and 1 must be inputs and 2 and 3 outputs; in the mono one port
    // 0 is the input and port 1 the output.
    for (uint32_t i = 0; i < firstControl(); ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, uri(LV2_CORE__AudioPort))) << i;
        EXPECT_TRUE(lilv_port_is_a(plugin, port,
                                   uri(i < channels ? LV2_CORE__InputPort : LV2_CORE__OutputPort)))
            << i;
    }
    // This and the feature checks read what the bundle's data declares; the binary's own state
    // interface is exercised by the preset test.
    EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, uri(LV2_STATE__interface)));
    LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
    EXPECT_TRUE(lilv_nodes_contains(optional, uri(LV2_STATE__threadSafeRestore)));
    EXPECT_TRUE(lilv_nodes_contains(optional, uri(LV2_URID__map)));
    lilv_nodes_free(optional);
}

// One control port per parameter the host may automate, in parameter order and with the
// parameter's id as symbol; none for the others; then the enable switch, last.
TEST_P(LilvBundle, ControlPortsAreTheParameterTable) {
    // Maps the descriptor's unit text to the LV2 unit. A parameter whose unit is not listed here
    // must have a port without a unit.
    const std::map<std::string, const char*> units = {{"%", LV2_UNITS__pc},
                                                      {"Hz", LV2_UNITS__hz},
                                                      {"cents", LV2_UNITS__cent},
                                                      {"dB", LV2_UNITS__db}};
    const auto& params = reported["params"].items;
    // The index the next port must have. It advances only for automatable parameters, so a skipped
    // one leaves no gap: in stereo, with the second of three parameters unused, the others sit at
    // 4 and 5 and the enable switch at 6.
    uint32_t next = firstControl();
    for (size_t i = 0; i < params.size(); ++i) {
        const render::JsonValue& p = params[i];
        SCOPED_TRACE(p["id"].text);
        LilvNode* symbol = lilv_new_string(world, p["id"].text.c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        if (!automatable(i)) {
            EXPECT_EQ(port, nullptr) << "an unused parameter has a port";
            continue;
        }
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(lilv_port_get_index(plugin, port), next++);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, uri(LV2_CORE__ControlPort)));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, uri(LV2_CORE__InputPort)));
        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_EQ(text(name), p["name"].text);
        lilv_node_free(name);

        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin, port, &def, &min, &max);
        // Ports carry 32-bit floats, so the descriptor's numbers are narrowed to float first and
        // the comparison can then be exact.
        EXPECT_EQ(lilv_node_as_float(min), static_cast<float>(p["min"].number));
        EXPECT_EQ(lilv_node_as_float(max), static_cast<float>(p["max"].number));
        EXPECT_EQ(lilv_node_as_float(def), static_cast<float>(p["default"].number));
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);

        const std::string& kind = p["kind"].text;
        // A choice must be marked both integer and enumeration, an int only integer, and a bool
        // only toggled.
        EXPECT_EQ(has(port, LV2_CORE__integer), kind == "choice" || kind == "int");
        EXPECT_EQ(has(port, LV2_CORE__enumeration), kind == "choice");
        EXPECT_EQ(has(port, LV2_CORE__toggled), kind == "bool");
        EXPECT_EQ(has(port, LV2_PORT_PROPS__logarithmic), p["log"].boolean);
        EXPECT_FALSE(has(port, LV2_PORT_PROPS__notAutomatic));
        EXPECT_FALSE(has(port, LV2_PORT_PROPS__notOnGUI));

        LilvNodes* unit = lilv_port_get_value(plugin, port, uri(LV2_UNITS__unit));
        const auto known = units.find(p["unit"].text);
        EXPECT_EQ(text(unit != nullptr ? lilv_nodes_get_first(unit) : nullptr),
                  known != units.end() ? known->second : "");
        lilv_nodes_free(unit);

        // Choices and switches name their values; a switch as its display text does.
        std::vector<std::string> expected =
            kind == "bool" ? std::vector<std::string>{"Off", "On"} : std::vector<std::string>{};
        for (const render::JsonValue& choice : p["choices"].items) expected.push_back(choice.text);
        // Labels are placed by their point's value because the order in which lilv lists points is
        // not relied on. Points read as 1 "On", then 0 "Off" still give {"Off", "On"}. With the
        // count already checked, a repeated value leaves another slot empty and the comparison
        // shows it.
        std::vector<std::string> labels(expected.size());
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        EXPECT_EQ(points != nullptr ? lilv_scale_points_size(points) : 0u, expected.size());
        LILV_FOREACH(scale_points, it, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, it);
            const auto value =
                static_cast<size_t>(lilv_node_as_float(lilv_scale_point_get_value(point)));
            // Guards the write below: a value beyond the expected labels ends the test instead of
            // indexing past the vector.
            ASSERT_LT(value, labels.size());
            labels[value] = text(lilv_scale_point_get_label(point));
        }
        lilv_scale_points_free(points);
        EXPECT_EQ(labels, expected);
    }

    // Looked up by its designation, the way a host recognises an enable switch whatever its
    // symbol; the symbol is checked separately.
    const LilvPort* enabled = lilv_plugin_get_port_by_designation(plugin, uri(LV2_CORE__InputPort),
                                                                  uri(LV2_CORE__enabled));
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(lilv_port_get_index(plugin, enabled), next);
    EXPECT_EQ(text(lilv_port_get_symbol(plugin, enabled)), "enabled");
    EXPECT_TRUE(lilv_port_is_a(plugin, enabled, uri(LV2_CORE__ControlPort)));
    EXPECT_TRUE(has(enabled, LV2_CORE__toggled));
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, enabled, &def, &min, &max);
    EXPECT_EQ(lilv_node_as_float(def), 1.0f);
    EXPECT_EQ(lilv_node_as_float(min), 0.0f);
    EXPECT_EQ(lilv_node_as_float(max), 1.0f);
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
    // With the switch at index next, this count leaves no room for a port that the checks above
    // did not cover.
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin), next + 1);
}

// What the library hands the plug-in when it applies a state: port values by symbol, into
// controls that start at the ports' defaults, as hosts set them.
struct Ports {
    const LilvPlugin* plugin;
    std::vector<float> controls;
    // One slot per port, audio ports included, so a port's index is also its index in controls.
    // lilv fills the whole array and therefore needs it this long.
    explicit Ports(const LilvPlugin* p) : plugin(p), controls(lilv_plugin_get_num_ports(p)) {
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, controls.data());
    }
    // Callback in the form lilv expects, with the Ports object passed as self. A value that is not
    // the size of a float is dropped, and a symbol that matches no port changes nothing.
    static void set(const char* symbol, void* self, const void* value, uint32_t size, uint32_t) {
        auto& ports = *static_cast<Ports*>(self);
        if (size != sizeof(float)) return;
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports(ports.plugin); ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(ports.plugin, i);
            if (text(lilv_port_get_symbol(ports.plugin, port)) == symbol)
                ports.controls[i] = *static_cast<const float*>(value);
        }
    }
};

// Store callback for the plug-in's save. It copies the bytes because they need not outlive the
// call. Each call replaces the last, so self ends up with the value stored last; key, type and
// flags are ignored.
LV2_State_Status keepChunk(LV2_State_Handle self, uint32_t, const void* value, size_t size,
                           uint32_t, uint32_t) {
    const auto* bytes = static_cast<const uint8_t*>(value);
    static_cast<std::vector<uint8_t>*>(self)->assign(bytes, bytes + size);
    return LV2_STATE_SUCCESS;
}

// The presets carry the values of the parameters that have ports, and the chunk with them all.
// Applied by the library to a running instance, from the next reset on each sounds as selecting
// the program in the VST 2.x edition does (the mono edition as its left output, both inputs
// carrying the mono signal), and it holds the same chunk.
TEST_P(LilvBundle, PresetsAreThePrograms) {
    // One map serves the loaded state, the instance and the save call, so a number stands for the
    // same URI in all of them.
    lhost::UridMap urids;
    const LV2_Feature* features[] = {urids.mapFeature(), urids.unmapFeature(), nullptr};
    LilvNodes* presets = lilv_plugin_get_related(plugin, uri(LV2_PRESETS__Preset));
    const auto& programs = reported["programs"].items;
    ASSERT_EQ(lilv_nodes_size(presets), programs.size());
    const bool mono = GetParam().channels == 1;
    LILV_FOREACH(nodes, it, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, it);
        const std::string presetUri = text(preset);
        SCOPED_TRACE(presetUri);
        const size_t hash = presetUri.rfind("#preset-");
        ASSERT_NE(hash, std::string::npos);
        // The program number comes from the URI, not from the position in the list, whose order is
        // not assumed. "#preset-" is 8 characters long, so "#preset-12" gives 12.
        const auto number = static_cast<size_t>(std::stoul(presetUri.substr(hash + 8)));
        ASSERT_LT(number, programs.size());
        const render::JsonValue& program = programs[number];

        // Brings the preset's own data into the world; the state built from the world below needs
        // it there.
        lilv_world_load_resource(world, preset);
        auto* map = static_cast<LV2_URID_Map*>(urids.mapFeature()->data);
        LilvState* state = lilv_state_new_from_world(world, map, preset);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(lilv_state_get_label(state), program["name"].text);
        // The single property is the chunk; port values are kept apart from properties and are
        // read through the callback below.
        EXPECT_EQ(lilv_state_get_num_properties(state), 1u);
        std::map<std::string, float> values;
        lilv_state_emit_port_values(
            state,
            [](const char* symbol, void* self, const void* value, uint32_t size, uint32_t) {
                if (size == sizeof(float))
                    (*static_cast<std::map<std::string, float>*>(self))[symbol] =
                        *static_cast<const float*>(value);
            },
            &values);
        // Keyed by parameter id, which is also the port symbol. Comparing whole maps catches
        // missing and surplus values as well as wrong ones.
        std::map<std::string, float> expected;
        for (size_t k = 0; k < program["values"].items.size(); ++k)
            if (automatable(k))
                expected[reported["params"].items[k]["id"].text] =
                    static_cast<float>(program["values"].items[k].number);
        EXPECT_EQ(values, expected);

        // A new instance for each preset, hiding the fixture's one, so no sound or settings carry
        // over from the program before. The fixture's instance still answers automatable().
        vhost::Instance vst;
        ASSERT_TRUE(vst.open(library.entry()));
        vst.start(44100.0, 256);
        vst.dispatch(effSetProgram, 0, static_cast<intptr_t>(number));
        LilvInstance* instance = lilv_plugin_instantiate(plugin, 44100.0, features);
        ASSERT_NE(instance, nullptr);
        Ports ports(plugin);
        // Controls are connected before the instance is activated and restored. The plug-in keeps
        // these addresses, so ports.controls must not be resized while the instance lives.
        for (uint32_t c = firstControl(); c < lilv_plugin_get_num_ports(plugin); ++c)
            lilv_instance_connect_port(instance, c, &ports.controls[c]);
        lilv_instance_activate(instance);
        // Hands the chunk to the instance's own restore and the port values to Ports::set, which
        // writes them into the connected buffers.
        lilv_state_restore(state, instance, Ports::set, &ports, 0, features);

        std::vector<uint8_t> saved;
        const auto* iface = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_STATE__interface));
        ASSERT_NE(iface, nullptr);
        ASSERT_EQ(iface->save(lilv_instance_get_handle(instance), keepChunk, &saved, 0, features),
                  LV2_STATE_SUCCESS);
        // Compared before any audio runs, so the restored state must be complete without a
        // processing call.
        EXPECT_EQ(saved, testfx::chunkOf(vst));

        float in[2][256], outVst[2][256], outLv2[2][256];
        // For mono, both VST inputs read the one buffer that the LV2 instance gets, and only the
        // left outputs are compared.
        float* vstIn[2] = {in[0], mono ? in[0] : in[1]};
        float* vstOut[2] = {outVst[0], outVst[1]};
        for (uint32_t c = 0; c < GetParam().channels; ++c) {
            lilv_instance_connect_port(instance, c, in[c]);
            lilv_instance_connect_port(instance, GetParam().channels + c, outLv2[c]);
        }
        signals::Noise noise{1u + static_cast<uint32_t>(number)};
        // Stays false after the first mismatch. Blocks are compared as raw bytes, so even 0.0
        // against -0.0 counts as a difference.
        bool same = true;
        // 32 blocks of 256 make 8192 frames, about 186 ms at 44.1 kHz. Both instances keep running
        // from block to block, so a difference in their internal state has time to be heard.
        for (int block = 0; block < 32; ++block) {
            for (auto& channel : in)
                for (float& x : channel) x = noise.next();
            vst.processReplacing(vstIn, vstOut, 256);
            lilv_instance_run(instance, 256);
            for (uint32_t c = 0; c < GetParam().channels; ++c)
                same = same && std::memcmp(outVst[c], outLv2[c], sizeof outVst[c]) == 0;
        }
        EXPECT_TRUE(same) << "preset " << number << " does not sound as program " << number;
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
        lilv_state_free(state);
    }
    lilv_nodes_free(presets);
}

INSTANTIATE_TEST_SUITE_P(Editions, LilvBundle, ::testing::ValuesIn(kEditions),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // URI itself would not do.
                             return std::string(info.param.channels == 1 ? "Mono" : "Stereo");
                         });

}  // namespace
