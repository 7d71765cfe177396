/*
 * Spreads indexes over threads through one shared counter: each thread, the caller's included,
 * takes the next index until count is reached, so a slow item does not hold back the rest. The
 * first exception is kept under a lock and rethrown after the join, when no helper can still touch
 * the shared locals.
 */
#include "base/parallel.h"

#include <sched.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace nolpkit {

std::size_t ProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

void ForEachIndex(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  auto drain = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        work(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
        next = count;  // no further index is started
      }
    }
  };
  std::size_t threads = ProcessorCount();
  if (threads > count) threads = count;
  std::vector<std::thread> helpers;
  // Starts at 1 because the calling thread is a worker too: 4 processors and 48 indexes give 3
  // helpers.
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(drain);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started, and this one, do the rest
    }
  }
  drain();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace nolpkit
