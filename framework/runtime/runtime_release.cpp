// Compiled into each plug-in binary itself, since nothing references it: an object of the
// framework library would never be linked.
//
// The C++ runtime is linked into the library privately, so its emergency exception pool is this
// library's own allocation; hand it back when the host unloads us, or every load and unload
// cycle of the plug-in leaks that pool.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {
__attribute__((destructor)) void releaseRuntimePools() { __gnu_cxx::__freeres(); }
}  // namespace
