// Work on the files of a set side by side. The files of a set are independent, so
// the subcommands that read all of them hand each to a thread of its own and print
// what each came to afterwards, in the files' order.
#pragma once

#include <cstddef>
#include <functional>

namespace nolpkit {

// The processors this process may run on (its affinity mask, as taskset sets it);
// at least 1.
std::size_t ProcessorCount();

// Runs work(i) once for every i from 0 to count - 1, on at most ProcessorCount()
// threads, and returns when every one has ended. The order in which the indexes run
// is not fixed. Where no thread can be started, the calling thread does all of the
// work. When work throws, no further index is started, every thread is joined, and
// the first exception is thrown again to the caller.
void ForEachIndex(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace nolpkit
