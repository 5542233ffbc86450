// A program linked with libvemrel.so as its users link it, run by the
// library's tests in a Windows system of their own: every ordinal of the
// library's table, bound by number as a caller by number binds it, reaches
// the function of that name; and libbz2's interface, taken from the
// library's own exports, compresses and decompresses. Prints what differs
// and exits with 1 when anything does.
#include <bzlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/bv_export_addresses.h"
#include "vemrel/bv_ordinals.h"

namespace {

int g_failures = 0;

void fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  ++g_failures;
}

void* library() {
  static void* const handle = dlopen(VEMREL_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  return handle;
}

void checkOrdinals() {
  std::set<std::uint16_t> ordinals;
  std::set<std::string> names;
  for (const vemrel::BvExport& entry : vemrel::kBvExports) {
    if (!ordinals.insert(entry.ordinal).second) fail("ordinal " + std::to_string(entry.ordinal) + " twice");
    if (!names.insert(entry.name).second) fail(std::string(entry.name) + " twice");
  }
  for (const vemrel::test::ExportAddress& expected : vemrel::test::kExportAddresses) {
    const char* name = vemrel::bvExportName(expected.ordinal);
    void* bound = vemrel::bvProcByOrdinal(library(), expected.ordinal);
    if (bound != expected.function) {
      Dl_info found{};
      const bool named = bound != nullptr && dladdr(bound, &found) != 0 && found.dli_sname != nullptr;
      fail("ordinal " + std::to_string(expected.ordinal) + " (" + (name != nullptr ? name : "none") +
           ") binds " + (named ? found.dli_sname : "nothing") + ", not its function");
    }
  }
  if (std::size(vemrel::kBvExports) != std::size(vemrel::test::kExportAddresses)) {
    fail("the table has " + std::to_string(std::size(vemrel::kBvExports)) + " ordinals, the interface " +
         std::to_string(std::size(vemrel::test::kExportAddresses)));
  }
}

// A libbz2 function as the library exports it, checked to be the library's own.
template <class Function>
Function* bz2(const char* name) {
  void* address = dlsym(library(), name);
  Dl_info found{};
  if (address == nullptr || dladdr(address, &found) == 0 || std::strstr(found.dli_fname, "libvemrel.so") == nullptr) {
    fail(std::string(name) + " is not exported by libvemrel.so");
    return nullptr;
  }
  return reinterpret_cast<Function*>(address);
}
#define BZ2(name) bz2<decltype(name)>(#name)

std::vector<char> sample() {
  std::vector<char> text;
  for (int line = 0; line < 2000; ++line) {
    const std::string row = "G01 X" + std::to_string(line * 7 % 1000) + " Y" + std::to_string(line % 97) + "\r\n";
    text.insert(text.end(), row.begin(), row.end());
  }
  return text;
}

// The stream interface one way, the buffer interface the other.
void checkStreams(const std::vector<char>& text) {
  auto* compress_init = BZ2(BZ2_bzCompressInit);
  auto* compress = BZ2(BZ2_bzCompress);
  auto* compress_end = BZ2(BZ2_bzCompressEnd);
  auto* buff_decompress = BZ2(BZ2_bzBuffToBuffDecompress);
  if (compress_init == nullptr || compress == nullptr || compress_end == nullptr || buff_decompress == nullptr) return;
  std::vector<char> packed(text.size() + 1024);
  bz_stream stream{};
  if (compress_init(&stream, 9, 0, 0) != BZ_OK) return fail("BZ2_bzCompressInit");
  stream.next_in = const_cast<char*>(text.data());
  stream.avail_in = static_cast<unsigned>(text.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<unsigned>(packed.size());
  if (compress(&stream, BZ_FINISH) != BZ_STREAM_END) fail("BZ2_bzCompress");
  packed.resize(stream.total_out_lo32);
  compress_end(&stream);
  if (packed.size() >= text.size() / 4) fail("the text was not compressed");
  std::vector<char> unpacked(text.size());
  auto length = static_cast<unsigned>(unpacked.size());
  if (buff_decompress(unpacked.data(), &length, packed.data(), static_cast<unsigned>(packed.size()), 0, 0) != BZ_OK ||
      length != text.size() || unpacked != text) {
    fail("BZ2_bzBuffToBuffDecompress");
  }
}

// The file interface: written with BZ2_bzWrite, read back with BZ2_bzRead.
void checkFiles(const std::vector<char>& text, const char* path) {
  auto* write_open = BZ2(BZ2_bzWriteOpen);
  auto* write = BZ2(BZ2_bzWrite);
  auto* write_close = BZ2(BZ2_bzWriteClose);
  auto* read_open = BZ2(BZ2_bzReadOpen);
  auto* read = BZ2(BZ2_bzRead);
  auto* read_close = BZ2(BZ2_bzReadClose);
  if (write_open == nullptr || write == nullptr || write_close == nullptr || read_open == nullptr || read == nullptr ||
      read_close == nullptr) {
    return;
  }
  int error = BZ_OK;
  FILE* out = std::fopen(path, "wb");
  BZFILE* packed = out != nullptr ? write_open(&error, out, 9, 0, 0) : nullptr;
  if (packed == nullptr) return fail("BZ2_bzWriteOpen");
  write(&error, packed, const_cast<char*>(text.data()), static_cast<int>(text.size()));
  write_close(&error, packed, 0, nullptr, nullptr);
  std::fclose(out);
  if (error != BZ_OK) return fail("BZ2_bzWrite");
  FILE* in = std::fopen(path, "rb");
  BZFILE* unpacked = in != nullptr ? read_open(&error, in, 0, 0, nullptr, 0) : nullptr;
  if (unpacked == nullptr) return fail("BZ2_bzReadOpen");
  std::vector<char> back(text.size() + 16);
  const int length = read(&error, unpacked, back.data(), static_cast<int>(back.size()));
  read_close(&error, unpacked);
  std::fclose(in);
  back.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  if (back != text) fail("BZ2_bzRead");
}

}  // namespace

// argv[1]: a file the program may write.
int main(int argc, char** argv) {
  if (library() == nullptr) {
    std::fprintf(stderr, "libvemrel.so is not loaded\n");
    return 2;
  }
  checkOrdinals();
  const std::vector<char> text = sample();
  checkStreams(text);
  if (argc > 1) checkFiles(text, argv[1]);
  std::printf("%d failures\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
