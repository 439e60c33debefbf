#pragma once
// Parallel runs for the whole module: parallel tree builds and bulk queries share one budget of helper
// threads (the processor count less one). Helpers never touch the interpreter; callers release the GIL (or
// hold no Python object) around a run.
#include <cstddef>
#include <functional>

namespace tarnwick {

// Number of threads a run may use at most: the processor count (at least 1).
unsigned hardware_workers();

// Maps a user's `workers` argument to a thread count: -1 (or any value below 1 other than 0) means every
// core, otherwise the value itself capped at hardware_workers(). 0 is treated as 1.
unsigned resolve_workers(long requested);

// Calls task(i) for every i in [0, count), spread over at most `workers` threads, the calling thread
// included; returns when every call has returned. The first exception a task throws is rethrown here
// after all running tasks have finished (tasks not yet started are skipped). With workers <= 1 or
// count <= 1, inside another run, or when every spare core is taken by other runs, everything runs on the
// calling thread, in order.
void parallel_for(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task);

}  // namespace tarnwick
