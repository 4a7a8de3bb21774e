// The normalised value store: one atomic cell per parameter, each allocated on its own so that
// its address stays put while cells are added, and freed with the store.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace mpc {

class ValueCells {
public:
    // The effect's constructor: one more cell holding value. Allocates.
    void add(float value) { cells_.push_back(std::make_unique<std::atomic<float>>(value)); }
    std::size_t size() const { return cells_.size(); }
    // Any thread: each cell is read and written as one whole float, with no ordering between
    // cells.
    float load(std::size_t index) const { return cells_[index]->load(std::memory_order_relaxed); }
    void store(std::size_t index, float value) {
        cells_[index]->store(value, std::memory_order_relaxed);
    }

private:
    std::vector<std::unique_ptr<std::atomic<float>>> cells_;
};

}  // namespace mpc
