// The calling thread's floating-point control register and its flush-to-zero setting. The frame
// flushes denormals for a whole block: without it the engine's decaying filters and envelopes
// slow down by orders of magnitude on some cores when their state sinks below the normal range.
#pragma once

#include <cstdint>

#if !defined(__aarch64__) && !defined(__arm__) && !defined(__x86_64__)
#error "flush-to-zero is implemented for 32-bit ARM, 64-bit ARM and x86_64 only"
#endif

namespace mpc {

using FpControlWord = uintptr_t;

#if defined(__aarch64__) || defined(__arm__)
// FZ of FPCR (64-bit ARM) and of FPSCR (32-bit ARM): both bit 24.
constexpr FpControlWord kFlushToZeroBits = 0x01000000u;
#else
// The desktop build flushes like the ARM targets: FTZ (bit 15) for results and DAZ (bit 6) for
// operands of MXCSR, the pair that ARM's single FZ bit covers.
constexpr FpControlWord kFlushToZeroBits = (1u << 15) | (1u << 6);
#endif

inline FpControlWord readFpControl() {
#if defined(__aarch64__)
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return static_cast<FpControlWord>(value);
#elif defined(__arm__)
    uint32_t value;
    __asm__ __volatile__("vmrs %0, fpscr" : "=r"(value));
    return static_cast<FpControlWord>(value);
#else
    uint32_t value;
    __asm__ __volatile__("stmxcsr %0" : "=m"(value));
    return static_cast<FpControlWord>(value);
#endif
}

inline void writeFpControl(FpControlWord word) {
#if defined(__aarch64__)
    const uint64_t value = word;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(value) : "memory");
#elif defined(__arm__)
    const uint32_t value = static_cast<uint32_t>(word);
    __asm__ __volatile__("vmsr fpscr, %0" : : "r"(value) : "memory");
#else
    const uint32_t value = static_cast<uint32_t>(word);
    __asm__ __volatile__("ldmxcsr %0" : : "m"(value) : "memory");
#endif
}

inline bool flushToZeroOn(FpControlWord word) {
    return (word & kFlushToZeroBits) == kFlushToZeroBits;
}

// Sets flush-to-zero for its lifetime and then writes back the register exactly as it found it,
// also when the scope is left by an exception.
class FlushToZeroScope {
public:
    FlushToZeroScope() : kept_(readFpControl()) { writeFpControl(kept_ | kFlushToZeroBits); }
    ~FlushToZeroScope() { writeFpControl(kept_); }
    FlushToZeroScope(const FlushToZeroScope&) = delete;
    FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

private:
    FpControlWord kept_;
};

}  // namespace mpc
