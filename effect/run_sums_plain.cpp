// The plain kernels: the reference for every instruction set's own.
#include "run_sums_plain.h"

namespace splice {

namespace {

constexpr Kernels kPlain{"plain",
                         plain::gather,
                         {3, plain::crossPass<3>},
                         {2, plain::crossPass<2>},
                         plain::crossPass<1>,
                         {8, plain::chainPass<8>},
                         plain::chainPass<4>,
                         plain::normalise};

}  // namespace

const Kernels& plainKernels() { return kPlain; }

}  // namespace splice
