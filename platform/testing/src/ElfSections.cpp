/*
 * Reads a whole ELF64 file into memory and walks its section header table, taking each section's
 * name from the section-name string table; hasLoadTimeInitialisers scans those names for
 * initialiser-list prefixes.
 */
#include <testing/ElfSections.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

std::vector<std::string> elfSectionNames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Elf64_Ehdr header;
  if (data.size() < sizeof header || std::memcmp(data.data(), ELFMAG, SELFMAG) != 0 ||
      data[EI_CLASS] != ELFCLASS64) {
    throw std::runtime_error(path + " is not an ELF64 file");
  }
  // Copying into a local avoids reading the header at an unaligned address inside the string.
  std::memcpy(&header, data.data(), sizeof header);
  auto section = [&](std::size_t index) {
    Elf64_Shdr s;
    // Entry i sits at e_shoff + i * e_shentsize; the bound check stops any read past the end of
    // the file.
    const std::size_t at = header.e_shoff + index * header.e_shentsize;
    if (at + sizeof s > data.size()) throw std::runtime_error(path + ": truncated section table");
    std::memcpy(&s, data.data() + at, sizeof s);
    return s;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  std::vector<std::string> result;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr s = section(i);
    const std::size_t at = names.sh_offset + s.sh_name;
    if (at >= data.size()) throw std::runtime_error(path + ": bad section name");
    // The name runs to the next nul, and c_str guarantees one at the end of the data.
    result.emplace_back(data.c_str() + at);
  }
  return result;
}

bool hasLoadTimeInitialisers(const std::string& path) {
  for (const std::string& name : elfSectionNames(path)) {
    // Prefix matching also catches suffixed names such as .init_array.00100.
    if (name.starts_with(".init_array") || name.starts_with(".ctors") ||
        name.starts_with(".preinit_array")) {
      return true;
    }
  }
  return false;
}

}  // namespace testing_support
