// The mappings between normalised and plain values and the default display text, as tables.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <string>

#include "c_locale_text.h"
#include "comma_locale.h"
#include "parameter.h"
#include "probe_plugin.h"

namespace {

// The skew, log and decimals values are set after building, so one helper covers the plain, skewed
// and logarithmic cases.
mpc::Parameter floatParam(float min, float max, float skew = 1.0f, bool log = false,
                          int32_t decimals = 2) {
    mpc::Parameter p = probe::floatParam("f", min, max, 0.0f);
    p.skew = skew;
    p.log = log;
    p.decimals = decimals;
    return p;
}

mpc::Parameter intParam(float min, float max) { return probe::intParam("i", min, max, 0.0f); }

mpc::Parameter choiceParam(std::vector<std::string> labels) {
    return mpc::makeChoiceParameter("c", "C", std::move(labels), 0);
}

// The mapping tables hold references to these parameters, so they are defined at namespace scope
// and outlive the tables.
const mpc::Parameter kChoice3 = choiceParam({"a", "b", "c"});
const mpc::Parameter kChoice1 = choiceParam({"only"});
const mpc::Parameter kChoice0 = choiceParam({});
const mpc::Parameter kBool = probe::boolParam("b", false);
const mpc::Parameter kInt03 = intParam(0.0f, 3.0f);
// The skew of 3 is there to be ignored: if it were applied to a log range, the midpoint checks
// would fail.
const mpc::Parameter kLogHz = floatParam(150.0f, 12000.0f, 3.0f, true);
// A log range needs a minimum above zero because the mapping works with the ratio max / min, so
// this parameter has to use the skewed line.
const mpc::Parameter kLogFromZero = floatParam(0.0f, 100.0f, 2.0f, true);
const mpc::Parameter kSkew2 = floatParam(0.0f, 100.0f, 2.0f);
// A range without width, where a mapping to normalised would otherwise divide by zero.
const mpc::Parameter kFlat = floatParam(5.0f, 5.0f);
const mpc::Parameter kDescending = floatParam(10.0f, -10.0f);
// About 1341.6, the point halfway between 150 and 12000 on a log scale.
const float kGeometricMean = std::sqrt(150.0f * 12000.0f);

// The parameter is a reference, so a temporary must not be put in this table.
struct MappingCase {
    const char* why;
    const mpc::Parameter& param;
    float in;
    float expected;
    float tolerance;  // 0: exact
};

// A tolerance of 0 asks for exact equality; the log midpoints need a margin because they pass
// through rounded floating-point functions.
void expectMapped(const MappingCase& c, float got) {
    if (c.tolerance == 0.0f)
        EXPECT_EQ(got, c.expected) << c.why;
    else
        EXPECT_NEAR(got, c.expected, c.tolerance) << c.why;
}

// The input is limited to 0 to 1, then bent by the skew and spread over the range. Skew 2 takes
// the square root: 0.25 becomes 0.5, which is 50 in 0 to 100. In the descending range 0.25 gives
// 10 - 0.25 * 20 = 5. Choices and integers are rounded at the end, so 0.5 * 3 = 1.5 becomes 2.
TEST(Parameter, ToPlain) {
    const MappingCase cases[] = {
        {"choice: 0.5 is the middle label", kChoice3, 0.5f, 1.0f, 0},
        {"choice: 0.74 * 2 = 1.48 rounds down", kChoice3, 0.74f, 1.0f, 0},
        {"choice: 0.75 * 2 = 1.5 rounds away from zero", kChoice3, 0.75f, 2.0f, 0},
        {"choice with one label is always 0", kChoice1, 0.9f, 0.0f, 0},
        {"bool: 0.5 is on", kBool, 0.5f, 1.0f, 0},
        {"bool: below 0.5 is off", kBool, 0.49f, 0.0f, 0},
        {"int: 1.5 rounds away from zero", kInt03, 0.5f, 2.0f, 0},
        {"log: 0 is min", kLogHz, 0.0f, 150.0f, 0},
        {"log: 1 is max", kLogHz, 1.0f, 12000.0f, 0},
        {"log: 0.5 is the geometric mean, skew unused", kLogHz, 0.5f, kGeometricMean, 0.01f},
        {"log with min 0 falls back to the skewed line", kLogFromZero, 0.25f, 50.0f, 0},
        {"skew 2: 0.25 maps to the middle", kSkew2, 0.25f, 50.0f, 0},
        {"min == max: always min", kFlat, 0.3f, 5.0f, 0},
        {"descending range", kDescending, 0.25f, 5.0f, 0},
        {"above 1 acts as 1", kSkew2, 1.7f, 100.0f, 0},
        {"below 0 acts as 0", kSkew2, -0.5f, 0.0f, 0},
    };
    for (const MappingCase& c : cases) expectMapped(c, c.param.toPlain(c.in));
}

// The way back limits the plain value to the range first and then undoes the skew: 50 of 100 is
// 0.5, and 0.5 squared is 0.25. For a descending range the limits have to be swapped, so 20 is
// held at 10 and gives 0. Integers are not rounded here, so 1.4 of 3 keeps its fraction.
TEST(Parameter, ToNormalized) {
    const MappingCase cases[] = {
        {"choice: index 1 of 3", kChoice3, 1.0f, 0.5f, 0},
        {"choice: past the last index is limited", kChoice3, 2.6f, 1.0f, 0},
        {"choice: negative index is limited", kChoice3, -3.0f, 0.0f, 0},
        {"choice with one label is always 0", kChoice1, 5.0f, 0.0f, 0},
        {"bool: 0.5 is on", kBool, 0.5f, 1.0f, 0},
        {"bool: 0.49 is off", kBool, 0.49f, 0.0f, 0},
        {"int: no rounding on the way in", kInt03, 1.4f, 1.4f / 3.0f, 0},
        {"log: below min is clamped to min", kLogHz, 100.0f, 0.0f, 0},
        {"log: max", kLogHz, 12000.0f, 1.0f, 0},
        {"log: skew is not applied", kLogHz, kGeometricMean, 0.5f, 1e-6f},
        {"log with min 0 falls back to the skewed line", kLogFromZero, 50.0f, 0.25f, 0},
        {"skew 2: the middle maps to 0.25", kSkew2, 50.0f, 0.25f, 0},
        {"min == max: always 0", kFlat, 5.0f, 0.0f, 0},
        {"descending: min is 0", kDescending, 10.0f, 0.0f, 0},
        {"descending: max is 1", kDescending, -10.0f, 1.0f, 0},
        {"descending: beyond min is clamped", kDescending, 20.0f, 0.0f, 0},
        {"descending: the middle", kDescending, 0.0f, 0.5f, 0},
    };
    for (const MappingCase& c : cases) expectMapped(c, c.param.toNormalized(c.in));
}

TEST(Parameter, IntRoundTripsThroughUnroundedNormalized) {
    // 1.4 is kept as about 0.467 and multiplies back to 1.4; the rounding to 1 happens in toPlain.
    EXPECT_EQ(kInt03.toPlain(kInt03.toNormalized(1.4f)), 1.0f);
}

// Holds the parameter by value, unlike MappingCase, because several rows build theirs on the spot.
struct FormatCase {
    const char* why;
    mpc::Parameter param;
    float plain;
    std::string expected;
};

TEST(Parameter, FormatValue) {
    // The text has 39 digits, a point and 23 zeros, which is 63 characters; the 64th byte of the
    // buffer is the terminator. The 30 decimals asked for would need 70 characters, so the end is
    // cut off.
    const std::string floatMax63 =
        std::string("340282346638528859811704183484516925440.") + std::string(23, '0');
    const FormatCase cases[] = {
        {"int rounds half away from zero", kInt03, 2.5f, "3"},
        {"int: negative half", intParam(-5.0f, 5.0f), -2.5f, "-3"},
        {"choice: nearest label", kChoice3, 1.6f, "c"},
        {"choice: index limited to the last label", kChoice3, 7.0f, "c"},
        {"choice: index limited to the first label", kChoice3, -1.0f, "a"},
        {"choice with one label", kChoice1, 2.0f, "only"},
        {"choice without labels", kChoice0, 0.0f, ""},
        {"bool: 0.5 is on", kBool, 0.5f, "On"},
        {"bool: 0.2 is off", kBool, 0.2f, "Off"},
        {"float with its decimals", floatParam(0, 1), 0.5f, "0.50"},
        {"negative zero loses its sign", floatParam(-1, 1, 1, false, 1), -0.04f, "0.0"},
        {"a real negative keeps it", floatParam(-1, 1, 1, false, 1), -0.06f, "-0.1"},
        {"no decimals, negative zero", floatParam(-1, 1, 1, false, 0), -0.4f, "0"},
        {"cut to the 64-byte buffer", floatParam(0, FLT_MAX, 1, false, 30), FLT_MAX, floatMax63},
    };
    // The sign is judged after rounding: with one decimal, -0.04 rounds to zero and loses its
    // minus, while -0.06 becomes -0.1 and keeps it.
    for (const FormatCase& c : cases) EXPECT_EQ(c.param.formatValue(c.plain), c.expected) << c.why;
}

// Four labels give the indices 0 to 3. The default of 9 is stored as given, so keeping it in range
// is up to the caller.
TEST(Parameter, ChoiceBuilderSetsRangeFromLabels) {
    const mpc::Parameter p = mpc::makeChoiceParameter("mode", "Mode", {"a", "b", "c", "d"}, 9);
    EXPECT_EQ(p.kind, mpc::ParamKind::Choice);
    EXPECT_EQ(p.id, "mode");
    EXPECT_EQ(p.name, "Mode");
    EXPECT_EQ(p.min, 0.0f);
    EXPECT_EQ(p.max, 3.0f);
    EXPECT_EQ(p.defaultValue, 9.0f) << "the default index is not checked";
    // Without labels the maximum is 0 and not -1, so the range does not turn upside down.
    EXPECT_EQ(kChoice0.max, 0.0f);
}

// A host that set a decimal-comma locale still gets C-locale number texts.
class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // With a null locale, setlocale only reports the current one. The text is copied because a
        // later setlocale call may overwrite the string it returned.
        saved_ = std::setlocale(LC_ALL, nullptr);
        const char* comma = testfx::decimalCommaLocale();
        if (comma == nullptr || std::setlocale(LC_ALL, comma) == nullptr)
            GTEST_SKIP() << "no decimal-comma locale installed (Debian: locales-all)";
    }
    // The locale belongs to the whole process, so it has to be put back or later tests would run
    // with decimal commas.
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

// Checks both directions. A formatter that followed the locale would give "0,50", and a parser
// that did so would stop at the point in "0.25".
TEST_F(DecimalCommaLocale, NumberTextsStayInTheCLocale) {
    EXPECT_EQ(floatParam(0, 1).formatValue(0.5f), "0.50");
    double parsed = 0.0;
    ASSERT_TRUE(mpc::parseNumber("0.25", parsed));
    EXPECT_EQ(parsed, 0.25);
}

}  // namespace
