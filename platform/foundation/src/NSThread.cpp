#include <Foundation/NSThread.h>

#include <Foundation/NSObject.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

bool NSIsMainThread() noexcept {
  thread_local const bool isMain = static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
  return isMain;
}

namespace {

// The main queue: work items under a lock, and an eventfd that wakes the run
// loop. The eventfd is written from signal handlers too, so stopping needs no
// lock.
struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> work;
  int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> stopRequested{false};

  void wake() noexcept {
    const std::uint64_t one = 1;
    // A full counter already means "wake up"; nothing to do on failure.
    [[maybe_unused]] ssize_t written = write(wakeFd, &one, sizeof one);
  }
  void clearWake() noexcept {
    std::uint64_t value = 0;
    [[maybe_unused]] ssize_t got = read(wakeFd, &value, sizeof value);
  }
  bool popOne(std::function<void()>& out) {
    std::lock_guard lock(mutex);
    if (work.empty()) return false;
    out = std::move(work.front());
    work.pop_front();
    return true;
  }
};

MainQueue& mainQueue() {
  // Made on first use and never freed: threads may still post while the
  // process exits.
  static MainQueue* const queue = new MainQueue();
  return *queue;
}

bool runOne(MainQueue& queue) {
  std::function<void()> item;
  if (!queue.popOne(item)) return false;
  NSAutoreleaseScope scope;
  item();
  return true;
}

}  // namespace

void dispatch_async_main(std::function<void()> work) {
  MainQueue& queue = mainQueue();
  {
    std::lock_guard lock(queue.mutex);
    queue.work.push_back(std::move(work));
  }
  queue.wake();
}

void dispatch_sync_main(const std::function<void()>& work) {
  if (NSIsMainThread()) {
    work();
    return;
  }
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::exception_ptr error;
  dispatch_async_main([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_one();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
  if (error) std::rethrow_exception(error);
}

void NSRunLoop::runMain() {
  MainQueue& queue = mainQueue();
  while (!queue.stopRequested.load()) {
    if (runOne(queue)) continue;
    pollfd wait{queue.wakeFd, POLLIN, 0};
    if (poll(&wait, 1, -1) < 0 && errno != EINTR) break;
    queue.clearWake();
  }
}

std::size_t NSRunLoop::drainMain() {
  MainQueue& queue = mainQueue();
  std::size_t ran = 0;
  while (runOne(queue)) ++ran;
  queue.clearWake();
  return ran;
}

void NSRunLoop::stopMain() noexcept {
  MainQueue& queue = mainQueue();
  queue.stopRequested.store(true);
  queue.wake();
}

void NSRunLoop::resetStop() noexcept {
  mainQueue().stopRequested.store(false);
}
