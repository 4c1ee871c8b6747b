/*
 * Tests reference counting and autorelease pools with Tracked, which counts its own destruction in
 * an int the caller supplies. StrongRef copies retain, moves transfer and destruction releases.
 * Pools are pushed and popped per thread, and popping one releases its objects and those of any
 * scopes opened inside it. Immortal constant strings ignore retain and release.
 */
#include <Foundation/Foundation.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Counts deallocations so tests can see exactly when the last release ran.
class Tracked : public NSObject {
 public:
  explicit Tracked(int& deallocs) : deallocs_(deallocs) {}
  ~Tracked() { ++deallocs_; }

 private:
  // A reference, so the count outlives the object.
  int& deallocs_;
};

TEST(StrongRefTest, MakeCopyMoveAndDestructionBalanceReferences) {
  int deallocs = 0;
  {
    auto first = makeRef<Tracked>(deallocs);
    EXPECT_EQ(first->retainCount(), 1u);
    {
      StrongRef<Tracked> copy = first;
      EXPECT_EQ(first->retainCount(), 2u);
      // Moving into a base-class reference transfers the reference: the count stays 2 and copy is
      // left empty.
      StrongRef<NSObject> upcast = std::move(copy);
      EXPECT_FALSE(copy);
      EXPECT_EQ(first->retainCount(), 2u);
    }
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(deallocs, 0);
  }
  EXPECT_EQ(deallocs, 1);
}

TEST(StrongRefTest, ReferenceTakenOnAThrowingPathIsDropped) {
  int deallocs = 0;
  auto object = makeRef<Tracked>(deallocs);
  auto takeThenThrow = [](Tracked* borrowed) {
    // Wrapping a raw pointer takes a new reference, and unwinding releases it.
    StrongRef<Tracked> held(borrowed);
    EXPECT_EQ(borrowed->retainCount(), 2u);
    throw std::runtime_error("on the way out");
  };
  EXPECT_THROW(takeThenThrow(object.get()), std::runtime_error);
  EXPECT_EQ(object->retainCount(), 1u);
  object.reset();
  EXPECT_EQ(deallocs, 1);
}

TEST(StrongRefTest, CountsStayExactUnderConcurrentRetainAndRelease) {
  int deallocs = 0;
  auto object = makeRef<Tracked>(deallocs);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([raw = object.get()] {
      // Each iteration retains once and releases once; 40000 such pairs over four threads must net
      // to zero.
      for (int i = 0; i < 10000; ++i) StrongRef<Tracked> copy(raw);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(object->retainCount(), 1u);
  EXPECT_EQ(deallocs, 0);
}

TEST(AutoreleaseTest, InnerScopeReleasesWhenItClosesAndNotBefore) {
  int deallocs = 0;
  void* outer = objc_autoreleasePoolPush();
  Tracked* kept = makeRef<Tracked>(deallocs).autorelease();
  void* inner = objc_autoreleasePoolPush();
  Tracked* deferred = makeRef<Tracked>(deallocs).autorelease();
  EXPECT_EQ(deferred->retainCount(), 1u);
  EXPECT_EQ(deallocs, 0);
  objc_autoreleasePoolPop(inner);
  // Only the object deferred after the inner push is released.
  EXPECT_EQ(deallocs, 1);
  EXPECT_EQ(kept->retainCount(), 1u);
  objc_autoreleasePoolPop(outer);
  EXPECT_EQ(deallocs, 2);
}

TEST(AutoreleaseTest, ClosingAnOuterScopeClosesInnerScopesLeftOpen) {
  int deallocs = 0;
  void* outer = objc_autoreleasePoolPush();
  makeRef<Tracked>(deallocs).autorelease();
  // Popping outer must also pop this scope and release both objects.
  objc_autoreleasePoolPush();  // left open on purpose
  makeRef<Tracked>(deallocs).autorelease();
  objc_autoreleasePoolPop(outer);
  EXPECT_EQ(deallocs, 2);
  EXPECT_EQ(objc_autoreleasePoolPendingCount(), 0u);
  // The token is spent once popped, and reusing it raises.
  EXPECT_THROW(objc_autoreleasePoolPop(outer), NSException);
}

TEST(AutoreleaseTest, ScopesBelongToTheirThread) {
  int deallocs = 0;
  NSAutoreleaseScope scope;
  makeRef<Tracked>(deallocs).autorelease();
  std::thread([&] {
    NSAutoreleaseScope other;
    // The object deferred on the test's own thread is not pending here.
    EXPECT_EQ(objc_autoreleasePoolPendingCount(), 0u);
  }).join();
  EXPECT_EQ(objc_autoreleasePoolPendingCount(), 1u);
}

TEST(AutoreleaseTest, DeferringWithNoScopeOpenIsReportedNotDropped) {
  int deallocs = 0;
  auto object = makeRef<Tracked>(deallocs);
  object->retain();  // the reference that autorelease will leak
  testing::internal::CaptureStderr();
  object->autorelease();
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_THAT(report, testing::HasSubstr("autoreleased with no pool in place"));
  // The reference that autorelease would have deferred stays held, so the count is still 2; the
  // release below balances the retain above.
  EXPECT_EQ(object->retainCount(), 2u);
  object->release();
}

TEST(ConstantStringTest, IgnoresRetainAndReleaseAndNeedsNoInitialiser) {
  // constinit requires the object to be built at compile time.
  static constinit NSConstantString constant{"Quenmoor"};
  EXPECT_EQ(constant.view(), "Quenmoor");
  constant.retain();
  constant.release();
  // A release past the retain must not destroy a static object.
  constant.release();
  EXPECT_TRUE(constant.isImmortal());
  StrongRef<NSString> held(&constant);
  EXPECT_TRUE(held->isEqual(NSString::make("Quenmoor").get()));
}

}  // namespace
