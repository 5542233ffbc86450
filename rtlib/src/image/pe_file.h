// The reader of 32-bit PE images: a loaded, relocated copy of an image in
// memory below 4 GiB, its exported functions, and its import address table
// filled through an overridable resolver. Every offset the image gives is
// checked: an image whose headers, tables or data lie outside the file or
// the image is refused, never read or written outside them.
#pragma once

#include <bvc/string.h>
#include <bvc/vector.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "image/byte_range.h"
#include "image/low_memory.h"

namespace vemrel {

class PeExeFile;
class PeSection;

// What accept hands itself to; the library's own reader needs none.
class PeVisitor {
 public:
  virtual ~PeVisitor() = default;
  virtual void visit(PeExeFile& file) { (void)file; }
  virtual void visit(PeSection& section) { (void)section; }
};

class PeObject {
 public:
  // The raw file image (may be null) and its size in bytes.
  explicit PeObject(const void* data = nullptr, std::uint32_t size = 0)
      : data_(static_cast<const std::uint8_t*>(data)), size_(data != nullptr ? size : 0) {}
  virtual ~PeObject() = default;
  PeObject(const PeObject&) = delete;
  PeObject& operator=(const PeObject&) = delete;

  virtual void accept(PeVisitor& visitor) = 0;
  const std::uint8_t* data() const { return data_; }

 protected:
  const std::uint8_t* data_;
  std::uint32_t size_;
};

class PeFile : public PeObject {
 public:
  using PeObject::PeObject;
};

// One section, over its 40-byte header in the raw file image (valid while
// that image is).
class PeSection : public PeObject {
 public:
  static constexpr std::uint32_t kHeaderBytes = 40;
  explicit PeSection(const std::uint8_t* header) : PeObject(header, kHeaderBytes) {}
  void accept(PeVisitor& visitor) override { visitor.visit(*this); }

  // The name's 8 bytes, NUL-padded.
  const char* name() const { return reinterpret_cast<const char*>(data_); }
  std::uint32_t virtualAddress() const { return field(12); }
  std::uint32_t rawSize() const { return field(16); }
  std::uint32_t rawPointer() const { return field(20); }

 private:
  std::uint32_t field(std::uint32_t offset) const;
};

struct PeExport {
  BVC::String name;
  std::uint32_t address = 0;  // in the loaded image
  std::uint16_t ordinal = 0;  // biased by the export directory's ordinal base
};

class PeExeFile : public PeFile {
 public:
  // Images whose size of image is larger are refused.
  static constexpr std::uint32_t kMaxImageBytes = 0x10000000;

  explicit PeExeFile(const void* data = nullptr, std::uint32_t size = 0) : PeFile(data, size) {}
  ~PeExeFile() override;

  void accept(PeVisitor& visitor) override { visitor.visit(*this); }
  // The address an import resolves to; 0 leaves the table entry as it is.
  // function is null for an import by ordinal.
  virtual std::uint32_t resolveImport(const char* module, const char* function, std::uint16_t ordinal);

  // Null data takes the object's own. False for no data, no "MZ", or
  // headers outside the data; makes one PeSection per section header.
  bool parseHeaders(const void* data = nullptr, std::uint32_t size = 0);
  // The address of the loaded, relocated image with its exports read and
  // its imports resolved; 0 when the image is missing or refused. A second
  // call returns the same image.
  std::uint32_t load(const void* data = nullptr, std::uint32_t size = 0);
  // The address of the export `name`, also of its decorated form
  // ("_name@8"); 0 when there is none or nothing is loaded.
  std::uint32_t findExport(const char* name) const;

  std::uint32_t imageAddress() const { return image_; }
  std::uint32_t imageSize() const { return image_ != 0 ? image_size_ : 0; }
  const BVC::_Vector<PeExport>& exports() const { return exports_; }
  const std::vector<std::unique_ptr<PeSection>>& sections() const { return sections_; }

 private:
  bool copySections(const ByteRange& raw, const ByteRange& image) const;
  bool applyRelocations(const ByteRange& image, std::uint32_t delta) const;
  bool readExports(const ByteRange& image, std::uint32_t image_address);
  bool resolveImports(const ByteRange& image);
  std::uint32_t ntField(std::uint32_t offset) const;

  const std::uint8_t* raw_ = nullptr;  // the data the headers were parsed from
  std::uint32_t raw_size_ = 0;
  std::uint32_t nt_headers_ = 0;  // offset in the raw image
  std::vector<std::unique_ptr<PeSection>> sections_;
  BVC::_Vector<PeExport> exports_;
  LowMemoryBlock block_;
  std::uint32_t image_ = 0;  // 0: not loaded
  std::uint32_t image_size_ = 0;
};

}  // namespace vemrel
