#pragma once
// How many threads the loaders spread their work over (the body jobs of a
// scene load, the light-probe bake): KELV_LOADER_THREADS when it holds a whole
// number from 1 to 1024, so a load can be measured on 1 thread and on 16 in
// one run, else the hardware's thread count.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace kelvview::loading {

// The number a KELV_LOADER_THREADS value gives: a whole decimal number from
// 1 to 1024 and nothing else; none for any other text.
std::optional<unsigned> parse_loader_threads(std::string_view text);

// KELV_LOADER_THREADS when set to a valid number, else
// std::thread::hardware_concurrency() (0 when the platform cannot tell).
unsigned loader_threads();

// Runs task(i) for every i below n on up to `threads` threads, the calling
// thread among them, each taking the next index until none is left; returns
// when every task has run.
void run_tasks(size_t n, unsigned threads, const std::function<void(size_t)>& task);

}  // namespace kelvview::loading
