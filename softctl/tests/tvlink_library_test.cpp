// libtvlink.so as the main program loads it: exactly the seven exports, and
// without the real-time driver an open link reports controller error 18.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Names of the symbols the file's dynamic symbol table defines globally.
std::vector<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> names;
  Elf64_Ehdr header;
  if (image.size() < sizeof header) return names;
  std::memcpy(&header, image.data(), sizeof header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::memcpy(&sections[i], image.data() + header.e_shoff + i * header.e_shentsize, sizeof(Elf64_Shdr));
  }
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size; offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + section.sh_offset + offset, sizeof symbol);
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      names.emplace_back(image.data() + strings.sh_offset + symbol.st_name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TvlinkLibraryTest, ExportsExactlyTheSevenLinkFunctions) {
  const std::vector<std::string> expected = {"tv_comm_avail", "tv_comm_close", "tv_comm_getc", "tv_comm_loop",
                                             "tv_comm_open",  "tv_comm_putc",  "tv_comm_puts"};
  EXPECT_EQ(DefinedDynamicSymbols(TVLINK_LIBRARY_FILE), expected);
}

template <typename Function>
Function Bind(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

TEST(TvlinkLibraryTest, OpenWithoutTheDriverReportsError18) {
  void* library = dlopen(TVLINK_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto loop = Bind<int (*)()>(library, "tv_comm_loop");
  auto open = Bind<int (*)()>(library, "tv_comm_open");
  auto close = Bind<int (*)()>(library, "tv_comm_close");
  auto puts = Bind<int (*)(const char*)>(library, "tv_comm_puts");
  auto avail = Bind<int (*)()>(library, "tv_comm_avail");
  auto getc = Bind<int (*)()>(library, "tv_comm_getc");
  ASSERT_TRUE(loop && open && close && puts && avail && getc);

  EXPECT_EQ(loop(), 1);
  EXPECT_EQ(open(), 1);
  std::string replies;
  while (avail() != 0) replies.push_back(static_cast<char>(getc()));
  EXPECT_EQ(replies, "*018\r");
  EXPECT_EQ(puts("@H\r"), 1);
  EXPECT_EQ(avail(), 0);  // no cycle runs without the driver
  EXPECT_EQ(close(), 1);
  EXPECT_EQ(avail(), 0);
  dlclose(library);
}

}  // namespace
