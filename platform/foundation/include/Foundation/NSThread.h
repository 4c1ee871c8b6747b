#pragma once
// The main thread, its queue and its run loop.
#include <functional>

// True on the process's main thread (the thread the loader started).
bool NSIsMainThread() noexcept;

// Queues work to run on the main thread, in order, from any thread.
void dispatch_async_main(std::function<void()> work);

// Runs work on the main thread and waits for it; runs it at once when called
// on the main thread. An exception thrown by work is rethrown to the caller.
void dispatch_sync_main(const std::function<void()>& work);

// The main run loop. Run it on the main thread only.
class NSRunLoop {
 public:
  // Runs queued work, each item in its own release scope, until stop() is
  // asked for; then returns. A stop asked before run() returns at once.
  static void runMain();
  // Runs the work queued so far and any it queues in turn, then returns.
  // Returns the number of items run. For tests and for shutdown.
  static std::size_t drainMain();
  // Async-signal-safe: may be called from a signal handler or any thread.
  static void stopMain() noexcept;
  // Clears a stop that has been asked for.
  static void resetStop() noexcept;
};
