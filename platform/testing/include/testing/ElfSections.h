#pragma once
#include <string>
#include <vector>

namespace testing_support {

// The section names of an ELF object file; throws std::runtime_error when the
// file cannot be read or is not ELF64.
std::vector<std::string> elfSectionNames(const std::string& path);

// True when the object has a load-time initialiser list (.init_array, .ctors
// or a priority-suffixed variant).
bool hasLoadTimeInitialisers(const std::string& path);

}  // namespace testing_support
