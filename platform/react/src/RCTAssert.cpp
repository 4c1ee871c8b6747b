/*
 * Raises the fatal exception; a null error gets a fixed reason.
 */
#include <React/RCTAssert.h>

void RCTFatal(NSError* error) {
  NSException::raise(RCTFatalExceptionName, error != nullptr ? error->localizedDescription()
                                                             : "a fatal error with no details");
}
