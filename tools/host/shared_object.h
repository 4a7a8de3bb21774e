// A shared library opened with dlopen for one of our hosts, closed again on destruction.
#pragma once

#include <string>

namespace hostlib {

class SharedObject {
public:
    // On failure, handle() is null and error() says why.
    explicit SharedObject(const std::string& path);
    ~SharedObject();
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    // The symbol's address, or null.
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace hostlib
