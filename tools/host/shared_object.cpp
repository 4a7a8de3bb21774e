/*
 * Wraps dlopen so that a failed load leaves a null handle, which symbol and the destructor test
 * before use.
 */
#include "shared_object.h"

#include <dlfcn.h>

namespace hostlib {

SharedObject::SharedObject(const std::string& path) {
    // RTLD_NOW makes unresolved functions fail here, not at their first call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) return;
    const char* why = dlerror();
    error_ = why ? why : "cannot load " + path;
}

SharedObject::~SharedObject() {
    if (handle_ != nullptr) dlclose(handle_);
}

void* SharedObject::symbol(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace hostlib
