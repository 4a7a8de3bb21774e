// Factory programs: a name and one plain value per parameter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mpc {

struct Program {
    std::string name;
    std::vector<float> values;  // plain values, entry i for parameter i
};

struct ParamSetting {
    int32_t index;
    float value;  // plain
};

}  // namespace mpc
