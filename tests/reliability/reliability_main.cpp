// GoogleTest's main plus one option of ours: --scale=F multiplies the iteration counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "reliability_support.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const char* option = "--scale=";
        if (std::strncmp(argv[i], option, std::strlen(option)) != 0) continue;
        const double scale = std::strtod(argv[i] + std::strlen(option), nullptr);
        // The negated test refuses NaN along with zero and negative factors; text without a number
        // reads as 0, so --scale=abc ends here with status 2 before any test runs.
        if (!(scale > 0.0)) {
            std::fprintf(stderr, "bad %s\n", argv[i]);
            return 2;
        }
        rely::setIterationScale(scale);
    }
    return RUN_ALL_TESTS();
}
