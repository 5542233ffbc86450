// The interrupt natives (only under their Jni_ names: the Java class does not
// declare them). An interrupt that triggers a callback of the binding gives
// it the interrupt converter, so the Java method receives an
// InterruptUserContext; a device interrupt leaves the callback as it is.
#include <cstring>

#include "callback_natives.h"
#include "driver/interrupt_mgr.h"
#include "jni_support.h"
#include "library/interrupt_functions.h"

using namespace vemrel::jni;

namespace {

BvErrorCode getInterruptState(uint32_t interrupt, BvCallState* state) {
  // The driver writes the four state words through the first one.
  return BV_getInterruptState(interrupt, reinterpret_cast<uint32_t*>(state));
}

// The resource record of a BVResourceInfoEx: its four header fields and the
// first element of its "interrupt" array as the interrupt item; the code of
// what is missing otherwise.
jint readDeviceRecord(JNIEnv* env, jobject info, vemrel::InterruptResourceRecord& record) {
  const jclass info_class = findModuleClass(env, "BVResourceInfoEx");
  if (info_class == nullptr) return internalStep(1);
  if (findModuleClass(env, "BVInterruptResourceItem") == nullptr) return internalStep(2);
  // A field of one class must not be read from an object of another.
  if (!env->IsInstanceOf(info, info_class)) return badArgument(2);
  const std::string signature = moduleArraySignature("BVInterruptResourceItem");
  const jfieldID items_field = findClassField(env, info_class, "interrupt", signature.c_str());
  if (items_field == nullptr) return internalStep(3);
  const auto items = static_cast<jobjectArray>(env->GetObjectField(info, items_field));
  const jobject item = items != nullptr && env->GetArrayLength(items) > 0 ? env->GetObjectArrayElement(items, 0)
                                                                         : nullptr;
  if (item == nullptr) return internalStep(4);
  record.busType = intField(env, info, "busType");
  record.busNumber = intField(env, info, "busNumber");
  record.version = intField(env, info, "version");
  record.itemCount = intField(env, info, "itemCount");
  vemrel::InterruptResourceItem& interrupt = record.items[vemrel::kInterruptItem];
  const std::uint32_t flags = intField(env, item, "flags");
  std::memcpy(&interrupt, &flags, sizeof flags);  // type, share disposition and mode word
  interrupt.level = intField(env, item, "level");
  interrupt.vector = intField(env, item, "vector");
  interrupt.affinity = intField(env, item, "affinity");
  return 0;
}

}  // namespace

VEMREL_NATIVE jint JNICALL Jni_createInterrupt(JNIEnv* env, jclass, jobject holder, jint irq, jobject callback,
                                                 jint flags) {
  return createOnCallBack(env, holder, irq, callback, flags, interruptContextObject, BV_createInterrupt);
}

VEMREL_NATIVE jint JNICALL Jni_removeInterrupt(JNIEnv* env, jclass, jobject holder) {
  return callOnFirstHandle(env, holder, BV_removeInterrupt);
}

VEMREL_NATIVE jint JNICALL Jni_disableInterrupt(JNIEnv* env, jclass, jobject holder) {
  return callOnFirstHandle(env, holder, BV_disableInterrupt);
}

VEMREL_NATIVE jint JNICALL Jni_enableInterrupt(JNIEnv* env, jclass, jobject holder) {
  return callOnFirstHandle(env, holder, BV_enableInterrupt);
}

VEMREL_NATIVE jint JNICALL Jni_simulateInterrupt(JNIEnv* env, jclass, jobject holder) {
  return callOnFirstHandle(env, holder, BV_simulateInterrupt);
}

VEMREL_NATIVE jint JNICALL Jni_getInterruptState(JNIEnv* env, jclass, jobject holder, jobject state) {
  return getStateOf(env, holder, state, getInterruptState);
}

VEMREL_NATIVE jint JNICALL Jni_createDeviceInterrupt(JNIEnv* env, jclass, jobject holder, jobject info,
                                                       jobject callback, jint flags) {
  if (holder == nullptr) return badArgument(1);
  if (info == nullptr) return badArgument(2);
  if (callback == nullptr) return badArgument(3);
  if (!holderValue(env, holder)) return badArgument(1);
  const auto object = holderValue(env, callback);
  if (!object) return badArgument(3);
  return shielded([&] {
    vemrel::InterruptResourceRecord record{};
    if (const jint missing = readDeviceRecord(env, info, record); missing != 0) return missing;
    uint32_t interrupt = 0;
    const auto result =
        static_cast<jint>(BV_createDeviceInterrupt(&interrupt, &record, *object, static_cast<uint32_t>(flags)));
    if (result == 0) setHolderInt(env, holder, interrupt);
    return result;
  });
}
