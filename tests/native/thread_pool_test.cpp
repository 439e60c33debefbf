// The shared worker pool: every index runs exactly once for any worker count, an exception reaches the
// caller, nested and concurrent runs finish, and a forked child gets a working pool of its own.
#include "common/thread_pool.hpp"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "check.hpp"

using tarnwick::parallel_for;

static void each_index_once() {
  for (unsigned workers : {0u, 1u, 2u, 3u, 8u}) {
    for (std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
      std::vector<std::atomic<int>> hits(count);
      parallel_for(count, workers, [&](std::size_t i) { hits[i].fetch_add(1); });
      for (std::size_t i = 0; i < count; ++i) CHECK_EQ(hits[i].load(), 1);
    }
  }
}

static void exception_reaches_caller() {
  bool caught = false;
  try {
    parallel_for(100, 4, [](std::size_t i) {
      if (i == 37) throw std::runtime_error("task 37");
    });
  } catch (const std::runtime_error&) {
    caught = true;
  }
  CHECK(caught);
  std::atomic<int> total{0};  // the pool still works afterwards
  parallel_for(50, 4, [&](std::size_t) { total.fetch_add(1); });
  CHECK_EQ(total.load(), 50);
}

static void concurrent_and_nested_runs() {
  std::atomic<long> total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int k = 0; k < 50; ++k)
        parallel_for(16, 4, [&](std::size_t) {
          parallel_for(4, 4, [&](std::size_t) { total.fetch_add(1); });
        });
    });
  for (auto& c : callers) c.join();
  CHECK_EQ(total.load(), 4L * 50 * 16 * 4);
}

static void forked_child_runs() {
  parallel_for(10, 4, [](std::size_t) {});  // the parent's pool exists before the fork
  const pid_t child = fork();
  if (child == 0) {
    std::atomic<int> total{0};
    parallel_for(100, 4, [&](std::size_t) { total.fetch_add(1); });
    _exit(total.load() == 100 ? 0 : 1);
  }
  int status = 0;
  CHECK(waitpid(child, &status, 0) == child);
  CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

int main() {
  each_index_once();
  exception_reaches_caller();
  concurrent_and_nested_runs();
  forked_child_runs();
  CHECK_EQ(tarnwick::resolve_workers(-1), tarnwick::hardware_workers());
  CHECK_EQ(tarnwick::resolve_workers(1), 1u);
  CHECK_EQ(tarnwick::resolve_workers(0), 1u);
  CHECK(tarnwick::resolve_workers(1000) == tarnwick::hardware_workers());
  CHECK_MAIN_RETURN();
}
