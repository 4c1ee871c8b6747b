/*
 * Tests NSJSONSerialization in three ways. Text must survive a read and a write unchanged. Bad
 * text must raise NSInvalidArgumentException with a reason that names the fault and its place.
 * Foundation values with no JSON form must be refused when written. The parameterised suites use
 * each case's name both as the gtest test name and, through PrintTo, in failure output. Each test
 * opens an autorelease scope to collect objects deferred while reading or writing.
 */
#include <Foundation/Foundation.h>
#include <Foundation/NSJSONSerialization.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Text that reads back to the same text: parsing and writing are inverses on
// compact JSON with sorted keys.
struct RoundTripCase {
  const char* name;
  const char* text;
};

// gtest finds this overload by argument-dependent lookup, so a failing case prints its name rather
// than its raw text.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << c.name;
}

class JSONRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(JSONRoundTripTest, ReadsAndWritesTheSameText) {
  NSAutoreleaseScope scope;
  StrongRef<NSObject> object = NSJSONSerialization::JSONObjectWithString(GetParam().text);
  ASSERT_TRUE(object);
  EXPECT_EQ(NSJSONSerialization::stringWithJSONObject(object.get()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, JSONRoundTripTest,
    testing::Values(
        RoundTripCase{"EmptyObject", "{}"}, RoundTripCase{"EmptyArray", "[]"},
        RoundTripCase{"Null", "null"}, RoundTripCase{"True", "true"},
        RoundTripCase{"Integer", "-42"}, RoundTripCase{"Double", "2.5"},
        RoundTripCase{"LargeInteger", "9007199254740993"},
        RoundTripCase{"EscapedString", R"("tab\there \"quoted\" \u0001")"},
        RoundTripCase{"UnicodeString", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
        RoundTripCase{"Nested",
                      R"(["Quenmoor",{"initialProps":{"a":[1,2.5,"x",null,false]},"rootTag":1}])"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(JSONSerializationTest, ReadsEachKindIntoItsFoundationClass) {
  NSAutoreleaseScope scope;
  // big is 2^64 - 1, past the largest signed 64-bit value.
  auto object = NSJSONSerialization::JSONObjectWithString(
      R"({"b":true,"i":7,"d":1.5,"s":"text","n":null,"a":[1],"big":18446744073709551615})");
  auto* dictionary = dynamic_cast<NSDictionary*>(object.get());
  ASSERT_NE(dictionary, nullptr);

  auto* flag = dynamic_cast<NSNumber*>(dictionary->objectForKey("b"));
  ASSERT_NE(flag, nullptr);
  EXPECT_TRUE(flag->isBool());
  auto* integer = dynamic_cast<NSNumber*>(dictionary->objectForKey("i"));
  ASSERT_NE(integer, nullptr);
  EXPECT_TRUE(integer->isInteger());
  EXPECT_EQ(integer->integerValue(), 7);
  auto* fraction = dynamic_cast<NSNumber*>(dictionary->objectForKey("d"));
  ASSERT_NE(fraction, nullptr);
  EXPECT_FALSE(fraction->isInteger());
  EXPECT_EQ(fraction->doubleValue(), 1.5);
  auto* big = dynamic_cast<NSNumber*>(dictionary->objectForKey("big"));
  ASSERT_NE(big, nullptr);
  EXPECT_FALSE(big->isInteger()) << "beyond 64-bit signed range only a double holds it";
  // null reads as the shared NSNull instance, so pointer equality holds.
  EXPECT_EQ(dictionary->objectForKey("n"), NSNull::null());
  EXPECT_TRUE(dynamic_cast<NSArray*>(dictionary->objectForKey("a")) != nullptr);
  EXPECT_TRUE(NSString::make("text")->isEqual(dictionary->objectForKey("s")));
}

struct BadTextCase {
  const char* name;
  std::string text;
  const char* expected;  // part of the reason
};

void PrintTo(const BadTextCase& c, std::ostream* os) {
  *os << c.name;
}

class JSONBadTextTest : public testing::TestWithParam<BadTextCase> {};

TEST_P(JSONBadTextTest, RaisesSayingWhatIsWrong) {
  NSAutoreleaseScope scope;
  try {
    NSJSONSerialization::JSONObjectWithString(GetParam().text);
    FAIL() << "expected an exception";
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), NSInvalidArgumentException);
    EXPECT_NE(e.reason().find("invalid JSON"), std::string::npos) << e.reason();
    EXPECT_NE(e.reason().find(GetParam().expected), std::string::npos) << e.reason();
  }
}

// Columns count from 1: the unquoted a is the second character of {a:1}, and the stray x is the
// fifth of "[1] x". The 600 nested arrays pass the 512-level limit even though their brackets
// balance.
INSTANTIATE_TEST_SUITE_P(
    Errors, JSONBadTextTest,
    testing::Values(BadTextCase{"Empty", "", "unexpected end of input"},
                    BadTextCase{"UnquotedKey", "{a:1}", "line 1, column 2"},
                    BadTextCase{"TrailingText", "[1] x", "line 1, column 5"},
                    BadTextCase{"Unterminated", "[1,", "unexpected end of input"},
                    BadTextCase{"BadUTF8", "\"\xFF\"", "UTF-8"},
                    BadTextCase{"TooDeep", std::string(600, '[') + std::string(600, ']'),
                                "nested deeper than 512 levels"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(JSONSerializationTest, WritingRaisesNamingTheValueWithoutAJSONForm) {
  NSAutoreleaseScope scope;
  struct Case {
    StrongRef<NSObject> value;
    const char* expected;
  };
  auto url = NSURL::makeWithString("https://example.com/x");
  auto holdsURL = makeRef<NSMutableDictionary>();
  auto list = makeRef<NSMutableArray>();
  // The URL sits in an array inside a dictionary, so the reason must report the path down to it.
  list->addObject(url.get());
  holdsURL->setObjectForKey(list.get(), "props");
  auto notFinite = makeRef<NSMutableArray>();
  notFinite->addObject(NSNumber::numberWithDouble(std::numeric_limits<double>::infinity()));
  StrongRef<NSArray> deep = makeRef<NSArray>();
  // Each pass wraps the previous array in a new one, giving 600 levels above an empty array. The
  // old reference is dropped only after the new array holds it.
  for (int i = 0; i < 600; ++i) deep = makeRef<NSArray>(std::vector<StrongRef<NSObject>>{deep});
  auto badString = makeRef<NSMutableArray>();
  // Bytes that do not form valid UTF-8.
  badString->addObject(NSString::make("\xC3(").get());

  // A nil value is refused at the top level, which is named $. The URL case expects the path
  // $.props[0] and the URL's description in the reason.
  const Case cases[] = {
      {nullptr, "nil at $"},
      {holdsURL, "$.props[0] (https://example.com/x) has no JSON form"},
      {notFinite, "at $[0] is not finite"},
      {deep, "nested deeper than 512 levels"},
      {badString, "UTF-8"},
  };
  // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // isValidJSONObject must agree that each value cannot be written.
    EXPECT_FALSE(NSJSONSerialization::isValidJSONObject(c.value.get()));
    try {
      NSJSONSerialization::stringWithJSONObject(c.value.get());
      ADD_FAILURE() << "expected an exception";
    } catch (const NSException& e) {
      EXPECT_EQ(e.name(), NSInvalidArgumentException);
      EXPECT_NE(e.reason().find(c.expected), std::string::npos) << e.reason();
    }
  }
}

}  // namespace
