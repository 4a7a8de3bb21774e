// A tanh that gives the same bits on every target: the system's tanhf does not round alike on all
// of them, and the soft clipper's knee must not depend on which one the plug-in runs on.
#pragma once

#include <cstdint>

// Within one unit in the last place of the float result for every float (tools/bench/tanh_error
// scans them all); NaN and both zeros come back unchanged.
float portableTanh(float x);

// The same over a block, several values at a time where the instruction set allows: the
// TanhBlock kernels (kernel_set.h).
