/*
 * Builds errors from a domain, a code and a user-info dictionary, and derives their text from its
 * localized-description entry or from domain and code.
 */
#include <Foundation/NSError.h>

// A null userInfo is replaced by the shared empty dictionary, so userInfo_ is never null.
NSError::NSError(std::string domain, std::int64_t code, StrongRef<NSDictionary> userInfo)
    : domain_(std::move(domain)),
      code_(code),
      userInfo_(userInfo ? std::move(userInfo)
                         : StrongRef<NSDictionary>(NSDictionary::dictionary())) {}

StrongRef<NSError> NSError::make(std::string domain, std::int64_t code, std::string description) {
  auto info = makeRef<NSMutableDictionary>();
  info->setObjectForKey(NSString::make(std::move(description)).get(), NSLocalizedDescriptionKey);
  return makeRef<NSError>(std::move(domain), code, std::move(info));
}

std::string NSError::localizedDescription() const {
  if (auto* text = dynamic_cast<NSString*>(userInfo_->objectForKey(NSLocalizedDescriptionKey))) {
    return std::string(text->view());
  }
  // With no description string stored, domain "Net" and code 7 give "The operation couldn't be
  // completed. (Net error 7.)".
  return "The operation couldn't be completed. (" + domain_ + " error " + std::to_string(code_) +
         ".)";
}

std::string NSError::description() const {
  return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" +
         localizedDescription() + "\"";
}

NS_DEFINE_ABSTRACT_CLASS(NSError, NSObject)
