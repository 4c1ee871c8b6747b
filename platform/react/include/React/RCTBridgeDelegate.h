#pragma once
#include <Foundation/Foundation.h>

class RCTBridge;

// What a bridge asks of its delegate. Only the bundle location is required;
// the host takes its own defaults for everything else.
class RCTBridgeDelegate {
 public:
  // The location of the bundle to run, asked on the main thread each time the
  // bridge sets itself up. A reference the caller does not own; null for none.
  virtual NSURL* sourceURLForBridge(RCTBridge* bridge) = 0;

 protected:
  ~RCTBridgeDelegate() = default;
};
