// A class registered with the runtime, for the lookup and load-time tests.
#include <Foundation/Foundation.h>

class RegisteredFixture : public NSObject {
 public:
  std::string description() const override { return "registered fixture"; }
};
NS_DECLARE_CLASS(RegisteredFixture);
NS_DEFINE_CLASS(RegisteredFixture, NSObject)
