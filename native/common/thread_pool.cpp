#include "common/thread_pool.hpp"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace tarnwick {
namespace {

// Set on every thread while it works on a run: a task that starts a run of its own does it inline (its
// core already works for the outer run).
thread_local bool inside_run = false;

struct InsideRun {
  bool saved = inside_run;
  InsideRun() { inside_run = true; }
  ~InsideRun() { inside_run = saved; }
};

// A run in progress: tasks are claimed by an atomic counter, so threads that arrive late simply find
// nothing left to do.
struct Run {
  std::size_t count = 0;
  const std::function<void(std::size_t)>* task = nullptr;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex error_mutex;

  void work() {
    InsideRun marker;
    for (;;) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count || failed.load(std::memory_order_relaxed)) return;
      try {
        (*task)(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(error_mutex);
        if (!error) error = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
      }
    }
  }
};

// Helper threads are started for each run and joined at its end. A pool of sleeping threads was tried
// first: on a machine whose other cores are busy, the scheduler wakes a sleeping thread on the core of the
// thread that woke it, which is busy running the first tasks, so the helper arrived after the run was over;
// a newly started thread is placed on the least loaded core. Starting one costs tens of microseconds, small
// next to the runs we split. The module keeps one budget of helpers (one fewer than the processor count),
// so concurrent runs from several Python threads never start more helpers than there are spare cores.
class HelperBudget {
 public:
  unsigned take(unsigned wanted) {
    refresh_after_fork();
    unsigned spare = spare_.load();
    unsigned n;
    do {
      n = wanted < spare ? wanted : spare;
    } while (n != 0 && !spare_.compare_exchange_weak(spare, spare - n));
    return n;
  }
  void give_back(unsigned n) {
    if (n != 0 && pid_.load() == getpid()) spare_.fetch_add(n);
  }

 private:
  // A child made by fork() has none of its parent's helpers running: its budget starts full.
  void refresh_after_fork() {
    const pid_t me = getpid();
    pid_t seen = pid_.load();
    if (seen != me && pid_.compare_exchange_strong(seen, me)) spare_.store(hardware_workers() - 1);
  }
  std::atomic<pid_t> pid_{0};
  std::atomic<unsigned> spare_{0};
};

HelperBudget& helper_budget() {
  static HelperBudget budget;
  return budget;
}

}  // namespace

unsigned hardware_workers() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

unsigned resolve_workers(long requested) {
  const unsigned all = hardware_workers();
  if (requested == 0) return 1;
  if (requested < 0) return all;
  return requested > static_cast<long>(all) ? all : static_cast<unsigned>(requested);
}

void parallel_for(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  if (workers <= 1 || count == 1 || inside_run) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  Run run;
  run.count = count;
  run.task = &task;
  const std::size_t wanted = count - 1 < workers - 1 ? count - 1 : workers - 1;
  std::vector<std::thread> helpers;
  helpers.reserve(wanted);
  const unsigned granted = helper_budget().take(static_cast<unsigned>(wanted));
  for (unsigned i = 0; i < granted; ++i) {
    try {
      helpers.emplace_back([&run] { run.work(); });
    } catch (const std::system_error&) {
      break;  // no thread to be had: the threads already started and this one do the work
    }
  }
  run.work();
  for (std::thread& helper : helpers) helper.join();
  helper_budget().give_back(granted);
  if (run.error) std::rethrow_exception(run.error);
}

}  // namespace tarnwick
