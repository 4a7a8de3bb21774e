/*
 * Stands in for the C library's allocation and mutex entry points and for operator new and delete,
 * passing calls on while counting them. A window opens with beginCounting and closes with
 * endCounting, which returns the tallies. Window and tallies are thread-local, so calls made by
 * other threads are neither counted nor refused. The operators go through the malloc family here,
 * so a new is counted once, at the bottom.
 */
#include "counting_allocator.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// glibc's own entries under their internal names. Calling them goes round the replacements below,
// which would otherwise call themselves, and needs no dlsym, which may itself allocate.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace rely {

namespace {

// Plain thread-local data: the allocator must not allocate to reach its own counters.
thread_local bool counting = false;
thread_local AllocatorCounts counts;
// Counted from 1; 0 refuses nothing, because requests is already at least 1 when compared.
thread_local uint64_t failAtNumber = 0;
thread_local uint64_t requests = 0;  // allocations asked for in the window, refused ones too

// Whether this allocation is to fail; counts it when the window is open.
bool refuseAllocation() {
    if (!counting) return false;
    // Equality refuses a single request and lets later ones through. With failAtNumber 3, requests
    // 1 and 2 pass, the third is refused, and a fourth passes, leaving allocations at 3 and
    // failedOnPurpose at 1.
    if (++requests == failAtNumber) {
        ++counts.failedOnPurpose;
        return true;
    }
    ++counts.allocations;
    return false;
}

void countFree(void* pointer) {
    // Freeing null releases nothing, so counting it would upset the balance against allocations.
    if (counting && pointer != nullptr) ++counts.frees;
}

using MutexCall = int (*)(pthread_mutex_t*);

// The C library's own entries, found behind ours. dlsym takes no pthread mutex of the public
// kind, so resolving on first use cannot come back here.
MutexCall libraryMutexCall(MutexCall& slot, const char* name) {
    if (slot == nullptr) slot = reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, name));
    return slot;
}

int forwardMutexCall(MutexCall& slot, const char* name, pthread_mutex_t* mutex) {
    // Lock, trylock and unlock all come through here, so a lock and its unlock count as two calls.
    if (counting) ++counts.mutexCalls;
    MutexCall call = libraryMutexCall(slot, name);
    return call != nullptr ? call(mutex) : EINVAL;
}

// Null is a constant initialiser, so the slots are ready even for a lock taken before dynamic
// initialisation; the first call through each fills it.
MutexCall realLock = nullptr;
MutexCall realTrylock = nullptr;
MutexCall realUnlock = nullptr;

}  // namespace

void beginCounting(uint64_t failAt) {
    counts = AllocatorCounts{};
    failAtNumber = failAt;
    requests = 0;
    counting = true;
}

AllocatorCounts endCounting() {
    counting = false;
    failAtNumber = 0;
    return counts;
}

}  // namespace rely

extern "C" {

void* malloc(size_t size) noexcept {
    return rely::refuseAllocation() ? nullptr : __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    return rely::refuseAllocation() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept {
    // With no old block this is a plain allocation, so it goes through malloc to be counted and,
    // if its number is up, refused.
    if (pointer == nullptr) return malloc(size);
    // glibc frees the block here and returns null, hence a free in the tallies.
    if (size == 0) {
        rely::countFree(pointer);
        return __libc_realloc(pointer, 0);
    }
    // A resize leaves one block live as before, so it is tallied apart and takes no number in the
    // failAt sequence.
    if (rely::counting) ++rely::counts.reallocations;
    return __libc_realloc(pointer, size);
}

void free(void* pointer) noexcept {
    rely::countFree(pointer);
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) noexcept {
    return rely::refuseAllocation() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    // Checked first, so a bad alignment uses up no request number. For example 24 & 23 is 16,
    // which is refused, while 32 & 31 is 0 and passes.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* pointer = memalign(alignment, size);
    if (pointer == nullptr) return ENOMEM;
    *out = pointer;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    return rely::forwardMutexCall(rely::realLock, "pthread_mutex_lock", mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept {
    return rely::forwardMutexCall(rely::realTrylock, "pthread_mutex_trylock", mutex);
}

int pthread_mutex_unlock(pthread_mutex_t* mutex) noexcept {
    return rely::forwardMutexCall(rely::realUnlock, "pthread_mutex_unlock", mutex);
}

}  // extern "C"

// The executable's own operator new and delete; the plug-in carries its own C++ runtime, whose
// operator new ends in the malloc above.
namespace {
void* newOrThrow(size_t size) {
    // malloc(0) may return null, which would look like exhaustion, whereas new must give a
    // non-null pointer even for size 0.
    void* pointer = malloc(size == 0 ? 1 : size);
    if (pointer == nullptr) throw std::bad_alloc();
    return pointer;
}
void* alignedNewOrThrow(size_t size, std::align_val_t alignment) {
    void* pointer = memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
    if (pointer == nullptr) throw std::bad_alloc();
    return pointer;
}
}  // namespace

void* operator new(size_t size) { return newOrThrow(size); }
void* operator new[](size_t size) { return newOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return malloc(size ? size : 1);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return alignedNewOrThrow(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return alignedNewOrThrow(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return memalign(static_cast<size_t>(alignment), size ? size : 1);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return memalign(static_cast<size_t>(alignment), size ? size : 1);
}
// glibc's free also takes memalign blocks, so every form of delete can ignore size and alignment
// and end in the same call.
void operator delete(void* pointer) noexcept { free(pointer); }
void operator delete[](void* pointer) noexcept { free(pointer); }
void operator delete(void* pointer, size_t) noexcept { free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { free(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { free(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { free(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { free(pointer); }
void operator delete(void* pointer, size_t, std::align_val_t) noexcept { free(pointer); }
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept { free(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    free(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    free(pointer);
}
