// The natives of I/O ports, slot configuration data and device resources.
#include <algorithm>
#include <array>
#include <cstring>

#include "jni_support.h"
#include "vemrel/vemrel.h"

using namespace vemrel::jni;

namespace {

// Gives Java port access, a slot's 256 bytes of configuration data and a device's resource list.
// Port calls pass straight through with their arguments recast. Configuration data travels through
// one byte block: a table maps its header to scalar fields of the Java object, and two array
// fields hold the base addresses and the device-specific rest, so getBusData and setBusData mirror
// each other and have to agree on every offset. Resource data arrives in a fixed record and is
// rebuilt as Java objects whose classes are looked up under the module.
constexpr std::size_t kBusDataBytes = 256;
constexpr std::size_t kDeviceSpecificOffset = 64;
// Together with the offset this ends exactly at the block's end: 64 + 192 = 256.
constexpr jsize kDeviceSpecificBytes = 192;
constexpr std::size_t kBaseAddressesOffset = 16;
// Six words of four bytes fill bytes 16 to 39, the gap the field table leaves between BIST at 15
// and CIS at 40.
constexpr jsize kBaseAddressCount = 6;

// The header fields of the Java object of a slot's configuration data:
// their signature and their place in the 256-byte block.
struct BusDataField {
  const char* name;
  // Doubles as the field's JNI signature and as the key to its width in fieldBytes.
  char type;  // 'S', 'B' or 'I'
  std::size_t offset;
};
// The entries cover bytes 0 to 15 and 40 to 63 without gap or overlap; an offset changed here
// changes both reading and writing.
constexpr BusDataField kBusDataFields[] = {
    {"vendorID", 'S', 0},       {"deviceID", 'S', 2},      {"command", 'S', 4},         {"status", 'S', 6},
    {"revisionID", 'B', 8},     {"progIf", 'B', 9},        {"subClass", 'B', 10},       {"baseClass", 'B', 11},
    {"cacheLineSize", 'B', 12}, {"latencyTimer", 'B', 13}, {"headerType", 'B', 14},     {"BIST", 'B', 15},
    {"CIS", 'I', 40},           {"subVendorID", 'S', 44},  {"subSystemID", 'S', 46},    {"baseROMAddress", 'I', 48},
    {"pReserved1", 'I', 52},    {"pReserved2", 'I', 56},   {"interruptLine", 'B', 60},  {"interruptPin", 'B', 61},
    {"minimumGrant", 'B', 62},  {"maximumLatency", 'B', 63},
};

using BusBlock = std::array<unsigned char, kBusDataBytes>;

// Starts at the highest byte and works down to the lowest: bytes 0x34, 0x12 give 0x1234. The test
// precedes the decrement, so the unsigned index does not wrap inside the loop. Nothing checks the
// range: the caller keeps bytes at 4 or less and offset + bytes within the block.
std::uint32_t readLittleEndian(const BusBlock& block, std::size_t offset, std::size_t bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes; i-- > 0;) value = value << 8 | block[offset + i];
  return value;
}

// The reverse of readLittleEndian: 0x1234 in two bytes is stored as 0x34, 0x12, and bits above the
// given width are dropped.
void writeLittleEndian(BusBlock& block, std::size_t offset, std::size_t bytes, std::uint32_t value) {
  for (std::size_t i = 0; i < bytes; ++i) block[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

std::size_t fieldBytes(char type) { return type == 'S' ? 2 : type == 'B' ? 1 : 4; }

void headerToObject(JNIEnv* env, jobject object, const BusBlock& block) {
  for (const BusDataField& entry : kBusDataFields) {
    const char signature[2] = {entry.type, '\0'};
    const jfieldID field = findField(env, object, entry.name, signature);
    if (field == nullptr) continue;
    const std::uint32_t value = readLittleEndian(block, entry.offset, fieldBytes(entry.type));
    if (entry.type == 'S') env->SetShortField(object, field, static_cast<jshort>(value));
    if (entry.type == 'B') env->SetByteField(object, field, static_cast<jbyte>(value));
    if (entry.type == 'I') env->SetIntField(object, field, static_cast<jint>(value));
  }
}

void headerFromObject(JNIEnv* env, jobject object, BusBlock& block) {
  for (const BusDataField& entry : kBusDataFields) {
    const char signature[2] = {entry.type, '\0'};
    const jfieldID field = findField(env, object, entry.name, signature);
    // The block was zeroed by the caller, so a field missing from the Java class goes to the slot
    // as zero.
    if (field == nullptr) continue;
    std::uint32_t value = 0;
    // Going through the unsigned type of the same width undoes the sign: -1 becomes 0xFFFF, not
    // 0xFFFFFFFF.
    if (entry.type == 'S') value = static_cast<std::uint16_t>(env->GetShortField(object, field));
    if (entry.type == 'B') value = static_cast<std::uint8_t>(env->GetByteField(object, field));
    if (entry.type == 'I') value = static_cast<std::uint32_t>(env->GetIntField(object, field));
    writeLittleEndian(block, entry.offset, fieldBytes(entry.type), value);
  }
}

// The object's array field; a null one is replaced by a new array of count elements.
jarray arrayField(JNIEnv* env, jobject object, const char* name, const char* signature, jsize count) {
  const jfieldID field = findField(env, object, name, signature);
  if (field == nullptr) return nullptr;
  auto array = static_cast<jarray>(env->GetObjectField(object, field));
  if (array == nullptr) {
    // The second signature character selects the element type: "[I" makes an int array, the other
    // one in use, "[B", a byte array.
    array = signature[1] == 'I' ? static_cast<jarray>(env->NewIntArray(count)) : env->NewByteArray(count);
    if (array == nullptr) return nullptr;
    env->SetObjectField(object, field, array);
  }
  return array;
}

}  // namespace

VEMREL_NATIVE jint JNICALL Jni_enableIoRange(JNIEnv*, jclass, jint base, jint count, jint flags) {
  return static_cast<jint>(
      BV_enableIoRange(static_cast<uint32_t>(base), static_cast<uint32_t>(count), static_cast<uint32_t>(flags)));
}
VEMREL_JAVA_NAME(enableIoRange)

VEMREL_NATIVE jint JNICALL Jni_readIoPort(JNIEnv* env, jclass, jint port, jobject holder, jint flags) {
  // The field is checked before the port is read, so an unusable holder causes no access to the
  // port.
  if (holder == nullptr || !holderValue(env, holder)) return badArgument(2);
  uint32_t value = 0;
  const auto result =
      static_cast<jint>(BV_readIoPort(static_cast<uint32_t>(port), &value, static_cast<uint32_t>(flags)));
  if (result == 0) setHolderInt(env, holder, value);
  return result;
}
VEMREL_JAVA_NAME(readIoPort)

VEMREL_NATIVE jint JNICALL Jni_writeIoPort(JNIEnv*, jclass, jint port, jint value, jint flags) {
  return static_cast<jint>(
      BV_writeIoPort(static_cast<uint32_t>(port), static_cast<uint32_t>(value), static_cast<uint32_t>(flags)));
}
VEMREL_JAVA_NAME(writeIoPort)

VEMREL_NATIVE jint JNICALL Jni_inpb(JNIEnv*, jclass, jint port) { return static_cast<jint>(BV_inpb(static_cast<uint32_t>(port))); }
VEMREL_JAVA_NAME(inpb)
VEMREL_NATIVE jint JNICALL Jni_inpw(JNIEnv*, jclass, jint port) { return static_cast<jint>(BV_inpw(static_cast<uint32_t>(port))); }
VEMREL_JAVA_NAME(inpw)
VEMREL_NATIVE jint JNICALL Jni_inpd(JNIEnv*, jclass, jint port) { return static_cast<jint>(BV_inpd(static_cast<uint32_t>(port))); }
VEMREL_JAVA_NAME(inpd)

VEMREL_NATIVE jint JNICALL Jni_outpb(JNIEnv*, jclass, jint port, jint value) {
  return static_cast<jint>(BV_outpb(static_cast<uint32_t>(port), static_cast<uint32_t>(value)));
}
VEMREL_JAVA_NAME(outpb)
VEMREL_NATIVE jint JNICALL Jni_outpw(JNIEnv*, jclass, jint port, jint value) {
  return static_cast<jint>(BV_outpw(static_cast<uint32_t>(port), static_cast<uint32_t>(value)));
}
VEMREL_JAVA_NAME(outpw)
VEMREL_NATIVE jint JNICALL Jni_outpd(JNIEnv*, jclass, jint port, jint value) {
  return static_cast<jint>(BV_outpd(static_cast<uint32_t>(port), static_cast<uint32_t>(value)));
}
VEMREL_JAVA_NAME(outpd)

VEMREL_NATIVE jint JNICALL Jni_getBusData(JNIEnv* env, jclass, jobject pci, jint bus, jint slot, jint flags) {
  if (pci == nullptr) return badArgument(1);
  BusBlock block{};
  const auto result = static_cast<jint>(BV_getBusData(block.data(), bus, slot, static_cast<uint32_t>(flags)));
  if (result != 0) return result;
  headerToObject(env, pci, block);
  if (const jarray addresses = arrayField(env, pci, "baseAddresses", "[I", kBaseAddressCount)) {
    std::array<jint, kBaseAddressCount> values{};
    for (jsize i = 0; i < kBaseAddressCount; ++i) {
      // Element 2, for example, comes from bytes 24 to 27.
      values[static_cast<std::size_t>(i)] =
          static_cast<jint>(readLittleEndian(block, kBaseAddressesOffset + 4 * static_cast<std::size_t>(i), 4));
    }
    // Limited to the shorter side: an array of four gets the first four addresses, one of ten
    // keeps its last four elements. Without the limit a short array would raise
    // ArrayIndexOutOfBoundsException.
    env->SetIntArrayRegion(static_cast<jintArray>(addresses), 0,
                           std::min(kBaseAddressCount, env->GetArrayLength(addresses)), values.data());
  }
  if (const jarray specific = arrayField(env, pci, "pDeviceSpecific", "[B", kDeviceSpecificBytes)) {
    env->SetByteArrayRegion(static_cast<jbyteArray>(specific), 0,
                            std::min(kDeviceSpecificBytes, env->GetArrayLength(specific)),
                            reinterpret_cast<const jbyte*>(block.data() + kDeviceSpecificOffset));
  }
  return 0;
}
VEMREL_JAVA_NAME(getBusData)

// The block's header comes from the object's header fields as getBusData
// maps them, so that reading, changing and writing back a slot's data keeps
// its header.
VEMREL_NATIVE jint JNICALL Jni_setBusData(JNIEnv* env, jclass, jobject pci, jint bus, jint slot, jint flags) {
  if (pci == nullptr) return badArgument(1);
  const jfieldID specific_field = findField(env, pci, "pDeviceSpecific", "[B");
  if (specific_field == nullptr) return badArgument(1);
  const auto specific = static_cast<jbyteArray>(env->GetObjectField(pci, specific_field));
  // Unlike in getBusData, nothing is created here: the device-specific array has to exist, while
  // absent base addresses are just written as zeros.
  if (specific == nullptr) return badArgument(1);
  BusBlock block{};
  headerFromObject(env, pci, block);
  const jfieldID addresses_field = findField(env, pci, "baseAddresses", "[I");
  if (const auto addresses = addresses_field != nullptr
                                 ? static_cast<jintArray>(env->GetObjectField(pci, addresses_field))
                                 : nullptr) {
    std::array<jint, kBaseAddressCount> values{};
    env->GetIntArrayRegion(addresses, 0, std::min(kBaseAddressCount, env->GetArrayLength(addresses)), values.data());
    for (jsize i = 0; i < kBaseAddressCount; ++i) {
      writeLittleEndian(block, kBaseAddressesOffset + 4 * static_cast<std::size_t>(i), 4,
                        static_cast<std::uint32_t>(values[static_cast<std::size_t>(i)]));
    }
  }
  // A shorter array leaves the rest of the 192 bytes zero, and the whole block goes to the library
  // below regardless.
  env->GetByteArrayRegion(specific, 0, std::min(kDeviceSpecificBytes, env->GetArrayLength(specific)),
                          reinterpret_cast<jbyte*>(block.data() + kDeviceSpecificOffset));
  return static_cast<jint>(BV_setBusData(block.data(), bus, slot, static_cast<uint32_t>(flags)));
}
VEMREL_JAVA_NAME(setBusData)

namespace {

// A device's resource record: four header words and at most eight items of four words.
constexpr std::uint32_t kMaxResourceItems = 8;
// Filled by the library through its address, so order and width of the members are fixed: 16
// header bytes and 8 * 16 item bytes, 144 in all without padding.
struct ResourceRecord {
  std::uint32_t busType;
  std::uint32_t busNumber;
  std::uint32_t version;
  std::uint32_t itemCount;
  std::uint32_t items[kMaxResourceItems][4];
};

}  // namespace

VEMREL_NATIVE jint JNICALL Jni_getResourceInfo(JNIEnv* env, jclass, jstring name, jobject info) {
  if (name == nullptr) return badArgument(1);
  return shielded([&] {
    const jclass info_class = findModuleClass(env, "BVResourceInfo");
    if (info_class == nullptr) return internalStep(1);
    const jclass item_class = findModuleClass(env, "BVResourceItem");
    if (item_class == nullptr) return internalStep(2);
    // JNI counts null as an instance of every class, so null needs its own test.
    if (info == nullptr || !env->IsInstanceOf(info, info_class)) return badArgument(2);
    ResourceRecord record{};
    const auto result = static_cast<jint>(BV_getResourceInfo(JavaText(env, name).c_str(), &record));
    if (result != 0) return result;
    setIntField(env, info, "busType", record.busType);
    setIntField(env, info, "busNumber", record.busNumber);
    setIntField(env, info, "version", record.version);
    setIntField(env, info, "itemCount", record.itemCount);
    // The count comes from the library, so it is capped at the record's eight: a reported 10 gives
    // itemCount 10 but an array of 8.
    const auto count = static_cast<jsize>(std::min(record.itemCount, kMaxResourceItems));
    const jobjectArray items = env->NewObjectArray(count, item_class, nullptr);
    if (items == nullptr) return static_cast<jint>(vemrel::kOutOfMemory);
    for (jsize i = 0; i < count; ++i) {
      const jobject item = newObject(env, item_class);
      // The array was created filled with null, so a skipped item leaves a null element.
      if (item == nullptr) continue;
      const std::uint32_t* words = record.items[i];
      setIntField(env, item, "flags", words[0]);
      setIntField(env, item, "data0", words[1]);
      setIntField(env, item, "data1", words[2]);
      setIntField(env, item, "data2", words[3]);
      env->SetObjectArrayElement(items, i, item);
      // The array now holds the item; dropping the local reference here keeps them from piling up
      // until the native returns.
      env->DeleteLocalRef(item);
    }
    // The item class is named under the module, so the field's signature has to be built at run
    // time.
    const std::string signature = moduleArraySignature("BVResourceItem");
    const jfieldID items_field = findClassField(env, info_class, "pItems", signature.c_str());
    if (items_field == nullptr) return internalStep(3);
    env->SetObjectField(info, items_field, items);
    return 0;
  });
}
VEMREL_JAVA_NAME(getResourceInfo)
