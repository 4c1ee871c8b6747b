/*
 * Tests the class runtime: lookup by name, creation by class, and class names returned as
 * autoreleased strings. It also checks how the fixture file's class registration is laid out in
 * the compiled object. The last test checks that an uncaught NSException prints the usual
 * terminating line and aborts.
 */
#include <Foundation/Foundation.h>

#include <testing/ElfSections.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(RuntimeTest, FindsRegisteredClassesByNameAndAnswersNullForUnknownOnes) {
  NSAutoreleaseScope scope;
  Class fixture = NSClassFromString(NSString::stringWithUTF8String("RegisteredFixture"));
  ASSERT_NE(fixture, nullptr);
  EXPECT_STREQ(fixture->name, "RegisteredFixture");
  EXPECT_TRUE(class_isSubclassOf(fixture, class_of<NSObject>()));
  EXPECT_EQ(NSClassFromString(NSString::stringWithUTF8String("NSDictionary")),
            class_of<NSDictionary>());
  EXPECT_EQ(NSClassFromString(NSString::stringWithUTF8String("NoSuchClass")), nullptr);
  // A nil name gives nil rather than raising.
  EXPECT_EQ(NSClassFromString(nullptr), nullptr);
}

TEST(RuntimeTest, CreatesInstancesByClassAndRefusesAbstractOnes) {
  Class fixture = objc_lookUpClass("RegisteredFixture");
  StrongRef<NSObject> instance = class_createInstance(fixture);
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->description(), "registered fixture");
  // The new instance belongs to the StrongRef alone.
  EXPECT_EQ(instance->retainCount(), 1u);
  // NSURL is registered as abstract, so no instance is made.
  EXPECT_FALSE(class_createInstance(class_of<NSURL>()));
}

TEST(RuntimeTest, NSStringFromClassGivesANameTheCallerDoesNotOwn) {
  void* token = objc_autoreleasePoolPush();
  const std::size_t before = objc_autoreleasePoolPendingCount();
  NSString* name = NSStringFromClass(class_of<NSMutableDictionary>());
  EXPECT_EQ(name->view(), "NSMutableDictionary");
  // The name is deferred into the current pool rather than owned by the caller.
  EXPECT_EQ(objc_autoreleasePoolPendingCount(), before + 1);
  objc_autoreleasePoolPop(token);
  EXPECT_EQ(NSStringFromClass(nullptr), nullptr);
}

TEST(RuntimeTest, RegisteringAClassAddsNoLoadTimeInitialiser) {
#ifdef QUENMOOR_SANITIZE
  GTEST_SKIP() << "the sanitizers add their own initialiser to every object file";
#else
  // The class record must go into the quenmoor_classes section rather than through code run at
  // load time.
  EXPECT_FALSE(testing_support::hasLoadTimeInitialisers(REGISTERED_CLASS_OBJECT));
  bool hasClassSection = false;
  for (const auto& name : testing_support::elfSectionNames(REGISTERED_CLASS_OBJECT)) {
    hasClassSection |= name == "quenmoor_classes";
  }
  EXPECT_TRUE(hasClassSection);
#endif
}

TEST(UncaughtExceptionDeathTest, PrintsTheTerminatingLineAndAborts) {
  // The threadsafe style re-runs the test binary for the death statement, which suits a statement
  // that starts a thread. The expected text is a regular expression, hence the escaped asterisks.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The test framework catches what leaves the statement itself, so the
  // exception leaves a thread of its own instead.
  EXPECT_DEATH(
      std::thread([] {
        NSException::raise(NSInternalInconsistencyException, "something gave way");
      }).join(),
      "\\*\\*\\* Terminating app due to uncaught exception 'NSInternalInconsistencyException', "
      "reason: 'something gave way'");
}

}  // namespace
