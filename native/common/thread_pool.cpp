#include "common/thread_pool.hpp"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace tarnwick {
namespace {

// Set on every thread while it works on a run: a task that starts a run of its own does it inline (the
// pool is busy with the outer run, and trying its lock again from the caller would be undefined).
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

// Worker threads are created on first use and live for the rest of the process (detached, never joined:
// joining during interpreter shutdown would risk a deadlock). One run at a time uses the pool; a second
// caller that finds it busy runs its tasks on its own thread.
class Pool {
 public:
  explicit Pool(unsigned threads) : owner_pid_(getpid()) {
    for (unsigned i = 0; i < threads; ++i) std::thread([this] { loop(); }).detach();
  }

  bool owned_by_this_process() const { return owner_pid_ == getpid(); }

  // Runs `run` on the calling thread plus up to `helpers` pool threads. Returns false without doing
  // anything when another run holds the pool.
  bool try_run(Run& run, unsigned helpers) {
    std::unique_lock<std::mutex> busy(busy_mutex_, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      current_ = &run;
      wanted_ = helpers;
      active_ = 0;
      ++generation_;
    }
    wake_.notify_all();
    run.work();
    std::unique_lock<std::mutex> lock(mutex_);
    // No new helper may join once the caller is done; then wait for the ones that did.
    wanted_ = 0;
    done_.wait(lock, [this] { return active_ == 0; });
    current_ = nullptr;
    return true;
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    unsigned long long seen = generation_;
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen && wanted_ > 0; });
      seen = generation_;
      Run* run = current_;
      --wanted_;
      ++active_;
      lock.unlock();
      run->work();
      lock.lock();
      if (--active_ == 0) done_.notify_all();
    }
  }

  const pid_t owner_pid_;
  std::mutex busy_mutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Run* current_ = nullptr;
  unsigned wanted_ = 0;
  unsigned active_ = 0;
  unsigned long long generation_ = 0;
};

Pool* pool_for_this_process() {
  static std::mutex create_mutex;
  static Pool* pool = nullptr;
  std::lock_guard<std::mutex> lock(create_mutex);
  // A child made by fork() has none of the parent's threads: it gets a pool of its own (the parent's
  // record is left as it is; its threads do not exist here).
  if (pool == nullptr || !pool->owned_by_this_process()) {
    const unsigned helpers = hardware_workers() > 1 ? hardware_workers() - 1 : 0;
    pool = new Pool(helpers);
  }
  return pool;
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
  const std::size_t helpers_wanted = count - 1 < workers - 1 ? count - 1 : workers - 1;
  if (!pool_for_this_process()->try_run(run, static_cast<unsigned>(helpers_wanted))) run.work();
  if (run.error) std::rethrow_exception(run.error);
}

}  // namespace tarnwick
