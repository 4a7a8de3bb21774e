#include <gtest/gtest.h>

#include "parameter.h"

TEST(Parameter, ChoiceMapsToNearestIndex) {
    mpc::Parameter p = mpc::makeChoiceParameter("c", "C", {"a", "b", "c"}, 0);
    EXPECT_EQ(p.toPlain(0.5f), 1.0f);
    EXPECT_EQ(p.toPlain(0.75f), 2.0f);
}
