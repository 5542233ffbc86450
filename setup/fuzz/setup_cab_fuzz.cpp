// libFuzzer target of the cabinet reader: the bytes read as a cabinet from
// memory, every file decoded into a sink that only counts; the names that
// reach the sink must be safe ones.
#include <velinst/cabinet.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

class CountingSink final : public velinst::CabinetSink {
 public:
  bool begin(const velinst::CabinetFileInfo& file) override {
    if (!velinst::IsSafeCabinetName(file.name)) __builtin_trap();
    written_ = 0;
    return true;
  }
  bool write(const char*, std::size_t count) override {
    written_ += count;
    return true;
  }
  bool finish(bool) override { return true; }

 private:
  std::size_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CountingSink sink;
  velinst::ExtractCabinetBytes(std::string_view(reinterpret_cast<const char*>(data), size), sink);
  return 0;
}
