#include <gtest/gtest.h>

#include "vst_host.h"

TEST(PluginLoad, ReturnsRecordWithMagic) {
    vhost::Library lib(VELMORAX_PLUGIN_PATH);
    ASSERT_TRUE(lib.ok()) << lib.error();
    vhost::Instance inst;
    ASSERT_TRUE(inst.open(lib.entry()));
    EXPECT_EQ(inst.effect()->magic, kEffectMagic);
}
