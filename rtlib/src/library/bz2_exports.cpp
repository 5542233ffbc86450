// libbz2's interface, handed on to the library's users: each function of
// bzlib.h is exported under its own name and forwards to Debian's libbz2.
// The library itself calls none of them. The functions are taken from
// libbz2's own handle, so that a call never comes back here even where this
// library's exports stand first for the process (libbz2's own callers).
#include <bzlib.h>

#include <memory>

#include "platform/loaded_library.h"

namespace {

// Passes each exported BZ2 call on to the function of the same name in a separately loaded
// libbz2.so.1.0. An export names itself to BZ2_FORWARD, which asks original for an address of the
// export's own type; original gets it through bz2Entry, and the result of a found function goes
// straight back to the caller. The library handle and the addresses sit in function-local statics,
// so they are looked up at first use and then kept, a null included. With a null address, control
// falls past the macro to the export's own failure value.
void* bz2Entry(const char* name) {
  static const std::unique_ptr<platform::LoadedLibrary> library = platform::LoadedLibrary::LoadByName("libbz2.so.1.0");
  return library != nullptr ? library->Entry(name) : nullptr;
}

// libbz2's function of the type of this library's export `Own`; null
// without libbz2.
template <auto Own>
decltype(Own) original(const char* name) {
  // Own is a template argument, so BZ2_bzRead and BZ2_bzWrite each have their own static here. The
  // export's address serves only as type and key; it is not called.
  static const auto address = reinterpret_cast<decltype(Own)>(bz2Entry(name));
  return address;
}

// A null bzerror is accepted; the caller then has only the return value, if there is one, to tell
// the failure by.
void missing(int* bzerror) {
  if (bzerror != nullptr) *bzerror = BZ_CONFIG_ERROR;
}

}  // namespace

// Calls libbz2's function of that name with the arguments and returns its result.
#define BZ2_FORWARD(name, ...) \
  if (auto* real = original<&name>(#name)) return real(__VA_ARGS__)

extern "C" {

int BZ2_bzCompressInit(bz_stream* strm, int blockSize100k, int verbosity, int workFactor) {
  // The macro contains the return, so the line below it runs only without a libbz2 function; strm
  // is untouched then.
  BZ2_FORWARD(BZ2_bzCompressInit, strm, blockSize100k, verbosity, workFactor);
  return BZ_CONFIG_ERROR;
}

int BZ2_bzCompress(bz_stream* strm, int action) {
  BZ2_FORWARD(BZ2_bzCompress, strm, action);
  return BZ_CONFIG_ERROR;
}

int BZ2_bzCompressEnd(bz_stream* strm) {
  BZ2_FORWARD(BZ2_bzCompressEnd, strm);
  return BZ_CONFIG_ERROR;
}

int BZ2_bzDecompressInit(bz_stream* strm, int verbosity, int small) {
  BZ2_FORWARD(BZ2_bzDecompressInit, strm, verbosity, small);
  return BZ_CONFIG_ERROR;
}

int BZ2_bzDecompress(bz_stream* strm) {
  BZ2_FORWARD(BZ2_bzDecompress, strm);
  return BZ_CONFIG_ERROR;
}

int BZ2_bzDecompressEnd(bz_stream* strm) {
  BZ2_FORWARD(BZ2_bzDecompressEnd, strm);
  return BZ_CONFIG_ERROR;
}

BZFILE* BZ2_bzReadOpen(int* bzerror, FILE* f, int verbosity, int small, void* unused, int nUnused) {
  BZ2_FORWARD(BZ2_bzReadOpen, bzerror, f, verbosity, small, unused, nUnused);
  // f is neither read nor closed on this path and stays with the caller.
  missing(bzerror);
  return nullptr;
}

void BZ2_bzReadClose(int* bzerror, BZFILE* b) {
  // For a void export the macro returns a void expression, which C++ allows, so missing is skipped
  // after a successful forward.
  BZ2_FORWARD(BZ2_bzReadClose, bzerror, b);
  missing(bzerror);
}

void BZ2_bzReadGetUnused(int* bzerror, BZFILE* b, void** unused, int* nUnused) {
  BZ2_FORWARD(BZ2_bzReadGetUnused, bzerror, b, unused, nUnused);
  missing(bzerror);
}

int BZ2_bzRead(int* bzerror, BZFILE* b, void* buf, int len) {
  BZ2_FORWARD(BZ2_bzRead, bzerror, b, buf, len);
  missing(bzerror);
  // A count of 0 alone does not show the failure; *bzerror does.
  return 0;
}

BZFILE* BZ2_bzWriteOpen(int* bzerror, FILE* f, int blockSize100k, int verbosity, int workFactor) {
  BZ2_FORWARD(BZ2_bzWriteOpen, bzerror, f, blockSize100k, verbosity, workFactor);
  missing(bzerror);
  return nullptr;
}

void BZ2_bzWrite(int* bzerror, BZFILE* b, void* buf, int len) {
  BZ2_FORWARD(BZ2_bzWrite, bzerror, b, buf, len);
  missing(bzerror);
}

void BZ2_bzWriteClose(int* bzerror, BZFILE* b, int abandon, unsigned int* nbytes_in, unsigned int* nbytes_out) {
  BZ2_FORWARD(BZ2_bzWriteClose, bzerror, b, abandon, nbytes_in, nbytes_out);
  missing(bzerror);
}

void BZ2_bzWriteClose64(int* bzerror, BZFILE* b, int abandon, unsigned int* nbytes_in_lo32,
                        unsigned int* nbytes_in_hi32, unsigned int* nbytes_out_lo32, unsigned int* nbytes_out_hi32) {
  // The byte totals are split into 32-bit halves: 0x100000005 bytes arrive as hi32 = 1 and lo32 =
  // 5. Without libbz2 none of the four counters is written.
  BZ2_FORWARD(BZ2_bzWriteClose64, bzerror, b, abandon, nbytes_in_lo32, nbytes_in_hi32, nbytes_out_lo32,
              nbytes_out_hi32);
  missing(bzerror);
}

int BZ2_bzBuffToBuffCompress(char* dest, unsigned int* destLen, char* source, unsigned int sourceLen,
                             int blockSize100k, int verbosity, int workFactor) {
  BZ2_FORWARD(BZ2_bzBuffToBuffCompress, dest, destLen, source, sourceLen, blockSize100k, verbosity, workFactor);
  // dest and *destLen keep their contents on this path.
  return BZ_CONFIG_ERROR;
}

int BZ2_bzBuffToBuffDecompress(char* dest, unsigned int* destLen, char* source, unsigned int sourceLen, int small,
                               int verbosity) {
  BZ2_FORWARD(BZ2_bzBuffToBuffDecompress, dest, destLen, source, sourceLen, small, verbosity);
  return BZ_CONFIG_ERROR;
}

const char* BZ2_bzlibVersion(void) {
  BZ2_FORWARD(BZ2_bzlibVersion);
  return nullptr;
}

BZFILE* BZ2_bzopen(const char* path, const char* mode) {
  BZ2_FORWARD(BZ2_bzopen, path, mode);
  return nullptr;
}

BZFILE* BZ2_bzdopen(int fd, const char* mode) {
  BZ2_FORWARD(BZ2_bzdopen, fd, mode);
  return nullptr;
}

int BZ2_bzread(BZFILE* b, void* buf, int len) {
  BZ2_FORWARD(BZ2_bzread, b, buf, len);
  // This call has no bzerror argument, so the failure has to be a negative count.
  return -1;
}

int BZ2_bzwrite(BZFILE* b, void* buf, int len) {
  BZ2_FORWARD(BZ2_bzwrite, b, buf, len);
  return -1;
}

int BZ2_bzflush(BZFILE* b) {
  BZ2_FORWARD(BZ2_bzflush, b);
  return 0;
}

void BZ2_bzclose(BZFILE* b) { BZ2_FORWARD(BZ2_bzclose, b); }

const char* BZ2_bzerror(BZFILE* b, int* errnum) {
  BZ2_FORWARD(BZ2_bzerror, b, errnum);
  missing(errnum);
  return "CONFIG_ERROR";
}

}  // extern "C"
