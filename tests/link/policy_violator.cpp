// A library that breaks the link policy on purpose, so the policy check is seen to catch it: a
// second exported function, the C++ runtime as a shared library and a C library symbol from
// glibc 2.32.
#include <sys/single_threaded.h>

#include <stdexcept>

extern "C" __attribute__((visibility("default"))) void VSTPluginMain() {}

extern "C" __attribute__((visibility("default"))) void policyViolatorExtra() {
    if (!__libc_single_threaded) throw std::runtime_error("not meant to run");
}
