#pragma once
// Runs a piece of work for every index of a range on several threads, the calling one
// among them; each index is taken once, in rising order.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace bakrun::pkzip {

// Each thread first makes its own state (a buffer, a directory cache) with makeState(),
// then calls work(state, i) for the indices it takes.
template <typename MakeState, typename Work>
void ForEachIndexInParallel(std::size_t count, unsigned threads, const MakeState& makeState,
                            const Work& work) {
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    auto state = makeState();
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(state, i);
  };
  const std::size_t helpers = std::min<std::size_t>(std::max(1u, threads), count);
  std::vector<std::thread> workers;
  for (std::size_t t = 1; t < helpers; ++t) workers.emplace_back(run);
  if (count > 0) run();
  for (std::thread& worker : workers) worker.join();
}

}  // namespace bakrun::pkzip
