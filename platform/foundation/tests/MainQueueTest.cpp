/*
 * Tests the main-thread queue: items posted from other threads run on the main thread, in posting
 * order, when the main thread drains the queue or runs its loop. The stop flag persists between
 * runs, so tests that call runMain reset it before and after.
 */
#include <Foundation/Foundation.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(MainQueueTest, WorkPostedFromAnyThreadRunsOnTheMainThreadInOrder) {
  ASSERT_TRUE(NSIsMainThread());
  std::vector<int> order;
  std::vector<bool> onMain;
  // The thread is joined before draining, so all five items are queued in order and the vectors
  // are touched only later, on the main thread.
  std::thread([&] {
    EXPECT_FALSE(NSIsMainThread());
    for (int i = 0; i < 5; ++i) {
      dispatch_async_main([&, i] {
        order.push_back(i);
        onMain.push_back(NSIsMainThread());
      });
    }
  }).join();
  EXPECT_EQ(NSRunLoop::drainMain(), 5u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(onMain, std::vector<bool>(5, true));
}

TEST(MainQueueTest, RunLoopRunsUntilStoppedFromAnotherThread) {
  NSRunLoop::resetStop();
  int ran = 0;
  dispatch_async_main([&] { ++ran; });
  // The stop request is itself posted, so it runs after the item queued earlier.
  std::thread stopper([] { dispatch_async_main([] { NSRunLoop::stopMain(); }); });
  NSRunLoop::runMain();
  stopper.join();
  NSRunLoop::resetStop();
  EXPECT_EQ(ran, 1);
}

TEST(MainQueueTest, SyncFromAnotherThreadWaitsAndPassesExceptionsBack) {
  NSRunLoop::resetStop();
  std::thread worker([] {
    int value = 0;
    dispatch_sync_main([&] { value = NSIsMainThread() ? 1 : -1; });
    EXPECT_EQ(value, 1);
    EXPECT_THROW(dispatch_sync_main([] { NSException::raise(NSGenericException, "no"); }),
                 NSException);
    // Called from the worker directly; stopMain only sets the flag and wakes the loop.
    NSRunLoop::stopMain();
  });
  NSRunLoop::runMain();
  worker.join();
  NSRunLoop::resetStop();
}

}  // namespace
