/*
 * Checks the UIKit value objects: the main screen's size and identity, a window's visibility and
 * what it holds, the settable OS version, and which colours are shared.
 */
#include <UIKit/UIKit.h>

#include <gtest/gtest.h>

namespace {

TEST(ScreenTest, MainScreenIsPhoneSized) {
  EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 390, 844));
  EXPECT_EQ(UIScreen::mainScreen(), UIScreen::mainScreen());
}

TEST(WindowTest, MakeKeyAndVisibleShowsTheWindowWithItsRootController) {
  // A window starts hidden and not key until makeKeyAndVisible.
  auto window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
  EXPECT_TRUE(window->isHidden());
  EXPECT_FALSE(window->isKeyWindow());
  auto controller = makeRef<UIViewController>();
  auto view = makeRef<UIView>();
  controller->setView(view.get());
  window->setRootViewController(controller.get());
  window->makeKeyAndVisible();
  EXPECT_FALSE(window->isHidden());
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(window->rootViewController()->view(), view.get());
  // There are two holders: the local view reference and the controller.
  EXPECT_EQ(view->retainCount(), 2u) << "the controller holds its view";
}

TEST(DeviceTest, ReportsSixteenUnlessATestSetsAnotherVersion) {
  EXPECT_EQ(UIDevice::currentDevice()->systemVersion(), "16.0");
  EXPECT_TRUE(UIOSVersionAtLeast(13));
  UIDevice::setSystemVersionForTesting(12, 4);
  EXPECT_EQ(UIDevice::currentDevice()->systemVersion(), "12.4");
  EXPECT_FALSE(UIOSVersionAtLeast(13));
  EXPECT_TRUE(UIOSVersionAtLeast(12, 4));
  // The version is process-wide, so the test puts 16.0 back for later tests.
  UIDevice::setSystemVersionForTesting(16);
}

TEST(ColorTest, SystemBackgroundIsItsOwnSharedColour) {
  EXPECT_EQ(UIColor::systemBackgroundColor(), UIColor::systemBackgroundColor());
  // It has the same components as white but is a different object.
  EXPECT_NE(UIColor::systemBackgroundColor(), UIColor::whiteColor());
  auto view = makeRef<UIView>();
  view->setBackgroundColor(UIColor::whiteColor());
  // The view keeps the same shared pointer it was given.
  EXPECT_EQ(view->backgroundColor(), UIColor::whiteColor());
}

}  // namespace
