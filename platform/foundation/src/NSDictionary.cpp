/*
 * Implements the immutable key-to-object map and its mutable subclass over a string-keyed Storage
 * of strong references. Lookups take either a view or an NSString, and equality and description
 * delegate to each stored value. A nil key or a nil object raises when stored, so no entry ever
 * holds null.
 */
#include <Foundation/NSDictionary.h>
#include <Foundation/NSException.h>

// detach hands over the single reference, and makeImmortal makes retain and release ignore it.
NSDictionary* NSDictionary::dictionary() noexcept {
  // Made on first use and never freed: every caller shares this one object.
  static NSDictionary* const empty = [] {
    NSDictionary* made = makeRef<NSDictionary>().detach();
    made->makeImmortal();
    return made;
  }();
  return empty;
}

NSObject* NSDictionary::objectForKey(std::string_view key) const noexcept {
  // The lookup takes the view directly; no std::string is built for it.
  auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : found->second.get();
}

NSObject* NSDictionary::objectForKey(const NSString* key) const noexcept {
  return key == nullptr ? nullptr : objectForKey(key->view());
}

StrongRef<NSMutableDictionary> NSDictionary::mutableCopy() const {
  // Copies the entries, so the copy shares the same element objects rather than cloning them.
  return makeRef<NSMutableDictionary>(entries_);
}

bool NSDictionary::isEqual(const NSObject* other) const noexcept {
  const auto* dictionary = dynamic_cast<const NSDictionary*>(other);
  // Equal counts plus every key of ours being present with an isEqual value means both
  // dictionaries hold the same keys.
  if (dictionary == nullptr || dictionary->count() != count()) return false;
  for (const auto& [key, value] : entries_) {
    NSObject* theirs = dictionary->objectForKey(key);
    if (theirs == nullptr || !value->isEqual(theirs)) return false;
  }
  return true;
}

std::string NSDictionary::description() const {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : entries_) {
    // Entries appear in Storage's iteration order, for example {a = 1, b = 2}.
    text += (first ? "" : ", ") + key + " = " + value->description();
    first = false;
  }
  return text + "}";
}

void NSMutableDictionary::setObjectForKey(NSObject* object, const NSString* key) {
  if (key == nullptr) {
    NSException::raise(NSInvalidArgumentException, "NSMutableDictionary: key cannot be nil");
  }
  setObjectForKey(object, key->view());
}

void NSMutableDictionary::setObjectForKey(NSObject* object, std::string_view key) {
  if (object == nullptr) {
    NSException::raise(NSInvalidArgumentException,
                       "NSMutableDictionary: object cannot be nil (key: " + std::string(key) + ")");
  }
  // Replaces the value of an existing key.
  entries_.insert_or_assign(std::string(key), StrongRef<NSObject>(object));
}

void NSMutableDictionary::removeObjectForKey(std::string_view key) noexcept {
  auto found = entries_.find(key);
  // A missing key is ignored.
  if (found != entries_.end()) entries_.erase(found);
}

NS_DEFINE_CLASS(NSDictionary, NSObject)
NS_DEFINE_CLASS(NSMutableDictionary, NSDictionary)
