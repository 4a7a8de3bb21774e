// A library that breaks the link policy on purpose, so the policy check is seen to catch it: a
// second exported function and the C++ runtime as a shared library.
#include <stdexcept>

extern "C" __attribute__((visibility("default"))) void VSTPluginMain() {}

extern "C" __attribute__((visibility("default"))) void policyViolatorExtra() {
    throw std::runtime_error("not meant to run");
}
