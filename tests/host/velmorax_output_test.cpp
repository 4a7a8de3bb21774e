#include <gtest/gtest.h>

#include "vst_host.h"

// The engine's dry path through the built plug-in, output scale included: 0.4 leaves process as
// 0.6 and the host as 0.6 x 0.69984; 0.8 is clipped to 0.9 + 0.1 tanh(3) first.
TEST(VelmoraxOutput, DryPathThroughTheFrame) {
    vhost::Library library(VELMORAX_PLUGIN_PATH);
    ASSERT_TRUE(library.ok()) << library.error();
    vhost::Instance inst;
    ASSERT_TRUE(inst.open(library.entry()));
    inst.start(44100.0, 128);
    // The program's reset runs with the next block, so the levels start at dry only: no voice
    // reaches the output.
    inst.dispatch(effSetProgram, 0, 0);
    inst.setParameter(2, 0.0f);  // "sub1"

    float inL[4] = {0.4f, 0.8f, -0.8f, 0.0f}, inR[4] = {0.0f, 0.4f, 0.0f, 0.0f};
    float outL[4] = {}, outR[4] = {};
    float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    inst.processReplacing(in, out, 4);
    const float expectedL[4] = {0.6f * 0.69984f, 0.99950548f * 0.69984f, -0.99950548f * 0.69984f,
                                0.0f};
    const float expectedR[4] = {0.0f, 0.6f * 0.69984f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(outL[i], expectedL[i], 2e-7f) << i;
        EXPECT_NEAR(outR[i], expectedR[i], 2e-7f) << i;
    }
    EXPECT_NEAR(outL[0], 0.4199f, 1e-4f);
}
