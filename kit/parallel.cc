#include "parallel.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace nolpkit {

void ForEachIndex(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  auto drain = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::size_t threads = std::thread::hardware_concurrency();
  if (threads > count) threads = count;
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(drain);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started, and this one, do the rest
    }
  }
  drain();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace nolpkit
