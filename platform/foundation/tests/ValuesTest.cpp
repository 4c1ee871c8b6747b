/*
 * Tests the value classes: the shared empty dictionary and its mutable copies, nil refusal in
 * dictionaries, URL equality, hashing and fields, NSNumber kinds, NSError descriptions and NSArray
 * range errors. URLEqualityTest compares each pair both ways to check symmetry. For equal pairs it
 * also checks that the hashes match.
 */
#include <Foundation/Foundation.h>

#include <gtest/gtest.h>

namespace {

TEST(DictionaryTest, SharedEmptyDictionaryIsOneObjectAndItsMutableCopyIsNot) {
  NSDictionary* empty = NSDictionary::dictionary();
  // Each call gives back the same object.
  EXPECT_EQ(empty, NSDictionary::dictionary());
  EXPECT_EQ(empty->count(), 0u);

  StrongRef<NSMutableDictionary> copy = empty->mutableCopy();
  EXPECT_NE(static_cast<NSDictionary*>(copy.get()), empty);
  // A mutable copy is a new object that the caller owns outright.
  EXPECT_EQ(copy->retainCount(), 1u);
  copy->setObjectForKey(NSString::make("v").get(), "k");
  EXPECT_EQ(empty->count(), 0u);
  EXPECT_EQ(copy->count(), 1u);
}

TEST(DictionaryTest, MutableCopyHoldsTheSameValuesAndIsIndependent) {
  auto original = makeRef<NSMutableDictionary>();
  auto value = NSString::make("value");
  original->setObjectForKey(value.get(), "key");
  auto copy = original->mutableCopy();
  // The copy holds the same value object, not a copy of it.
  EXPECT_EQ(copy->objectForKey("key"), value.get());
  copy->removeObjectForKey("key");
  EXPECT_EQ(original->objectForKey("key"), value.get());
  // Dictionaries compare by content, so the original equals a fresh copy.
  EXPECT_TRUE(original->isEqual(original->mutableCopy().get()));
}

TEST(DictionaryTest, NilKeysAndValuesAreRefusedClearly) {
  auto dictionary = makeRef<NSMutableDictionary>();
  try {
    dictionary->setObjectForKey(nullptr, "missing");
    FAIL() << "expected an exception";
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), NSInvalidArgumentException);
    // The reason names the key whose value was nil.
    EXPECT_NE(e.reason().find("missing"), std::string::npos);
  }
  EXPECT_THROW(
      dictionary->setObjectForKey(NSString::make("v").get(), static_cast<NSString*>(nullptr)),
      NSException);
}

struct URLCase {
  const char* left;
  const char* right;
  bool equal;
};

class URLEqualityTest : public testing::TestWithParam<URLCase> {};

TEST_P(URLEqualityTest, ComparesAsURLs) {
  const URLCase& c = GetParam();
  auto make = [](const char* text) {
    // A leading slash marks a filesystem path; any other text is parsed as URL text.
    return std::string_view(text).starts_with("/") ? NSURL::makeFileURL(text)
                                                   : NSURL::makeWithString(text);
  };
  auto left = make(c.left);
  auto right = make(c.right);
  ASSERT_TRUE(left && right) << c.left << " / " << c.right;
  EXPECT_EQ(left->isEqual(right.get()), c.equal) << c.left << " vs " << c.right;
  EXPECT_EQ(right->isEqual(left.get()), c.equal) << "symmetry";
  if (c.equal) {
    // Only this direction is checked, because unequal URLs may still share a hash.
    EXPECT_EQ(left->hash(), right->hash());
  }
}

// A file path equals its file: text, whose %20 decodes to a space. Scheme and host compare without
// case, but the path compares with case. Port and query live in the compared rest, so they make
// URLs differ. So do a different scheme, a trailing slash, or http in place of file.
INSTANTIATE_TEST_SUITE_P(
    Cases, URLEqualityTest,
    testing::Values(URLCase{"/a/main.jsbundle", "/a/main.jsbundle", true},
                    URLCase{"/a/main.jsbundle", "file:///a/main.jsbundle", true},
                    URLCase{"/a/b c.jsbundle", "file:///a/b%20c.jsbundle", true},
                    URLCase{"/a/main.jsbundle", "/b/main.jsbundle", false},
                    URLCase{"/a/main.jsbundle", "/a/main.jsbundle/", false},
                    URLCase{"HTTP://Example.COM/x", "http://example.com/x", true},
                    URLCase{"http://example.com/X", "http://example.com/x", false},
                    URLCase{"http://example.com:8081/x", "http://example.com/x", false},
                    URLCase{"http://example.com/x?a=1", "http://example.com/x?a=2", false},
                    URLCase{"http://example.com/x", "https://example.com/x", false},
                    URLCase{"/a/main.jsbundle", "http:///a/main.jsbundle", false}),
    [](const testing::TestParamInfo<URLCase>& param) {
      // URL text cannot serve as a test name, so names come from the index.
      return std::to_string(param.index) + (param.param.equal ? "_equal" : "_different");
    });

TEST(URLTest, FileURLFromPathHasSchemePathAndEscapedText) {
  auto url = NSURL::makeFileURL("/tmp/dir with space/main.jsbundle");
  EXPECT_TRUE(url->isFileURL());
  EXPECT_EQ(url->scheme(), "file");
  EXPECT_EQ(url->path(), "/tmp/dir with space/main.jsbundle");
  // Only absoluteString is escaped; path keeps the spaces.
  EXPECT_EQ(url->absoluteString(), "file:///tmp/dir%20with%20space/main.jsbundle");
}

TEST(URLTest, WebAddressHasSchemeHostAndPath) {
  auto url = NSURL::makeWithString("http://localhost:8081/index.bundle?platform=ios");
  ASSERT_TRUE(url);
  EXPECT_FALSE(url->isFileURL());
  EXPECT_EQ(url->scheme(), "http");
  EXPECT_EQ(url->host(), "localhost");
  // The port and query stay out of host and path.
  EXPECT_EQ(url->path(), "/index.bundle");
}

TEST(URLTest, TextThatIsNoURLGivesNull) {
  for (const char* text : {"", "no scheme", "relative/path", "1http://x", "http://bad%zzescape",
                           "http://spaces in/host"}) {
    EXPECT_FALSE(NSURL::makeWithString(text)) << text;
  }
}

TEST(NumberTest, KeepsKindAndComparesByValue) {
  auto integer = makeRef<NSNumber>(std::int64_t{42});
  EXPECT_TRUE(integer->isInteger());
  // Integer 42 and double 42.0 are equal through the double comparison.
  EXPECT_TRUE(integer->isEqual(makeRef<NSNumber>(42.0).get()));
  EXPECT_TRUE(makeRef<NSNumber>(true)->isBool());
  // 1e300 is past the int64 range and clamps.
  EXPECT_EQ(makeRef<NSNumber>(1e300)->integerValue(), INT64_MAX);
}

TEST(ErrorTest, DescriptionComesFromUserInfoOrDomainAndCode) {
  auto described = NSError::make("Domain", 3, "it broke");
  EXPECT_EQ(described->localizedDescription(), "it broke");
  auto bare = makeRef<NSError>("Domain", 7, nullptr);
  // A nil user info is replaced by the shared empty dictionary.
  EXPECT_EQ(bare->userInfo(), NSDictionary::dictionary());
  EXPECT_NE(bare->localizedDescription().find("Domain error 7"), std::string::npos);
}

TEST(ArrayTest, RangeErrorsNameTheIndex) {
  // The initializer_list selects the constructor that refuses nil.
  auto array = makeRef<NSArray>(std::initializer_list<NSObject*>{NSNull::null()});
  EXPECT_EQ(array->objectAtIndex(0), NSNull::null());
  try {
    array->objectAtIndex(3);
    FAIL();
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), NSRangeException);
    EXPECT_NE(e.reason().find("index 3"), std::string::npos);
  }
}

}  // namespace
