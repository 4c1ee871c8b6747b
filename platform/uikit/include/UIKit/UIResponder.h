#pragma once
#include <Foundation/Foundation.h>

// The base of objects that take part in the application's event handling.
class UIResponder : public NSObject {
 public:
  UIResponder() = default;

 protected:
  ~UIResponder() = default;
};

NS_DECLARE_CLASS(UIResponder);
