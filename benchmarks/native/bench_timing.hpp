// Timing for the native benchmarks: thread CPU time, so that other processes on a shared machine do not count
// against a row, and the best of a few runs.
#pragma once
#include <algorithm>
#include <ctime>

inline double cpu_ns() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

template <class F>
double best_ns(int reps, F&& run) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    const double start = cpu_ns();
    run();
    best = std::min(best, cpu_ns() - start);
  }
  return best;
}
