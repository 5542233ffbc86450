// The callback natives: a callback descriptor (its "object_" and the name in
// "method_") becomes a CallBackData and a callback of the library whose
// routine is the trampoline.
#include <memory>

#include "callback_data.h"
#include "callback_natives.h"
#include "jni_support.h"
#include "vemrel/vemrel.h"

using namespace vemrel::jni;

namespace {

// Creates, removes, runs and queries library callbacks for Java, and lends the timer and interrupt
// natives their shared steps. Creation resolves the target method, pins the objects with global
// references in a record, lists that record and only then hands it to the library as the routine's
// argument. The other natives start from the handle in the Java holder; those that need the record
// look it up through the handle and hold a use of it until endUse, so a removal in another thread
// cannot free it under them.
constexpr const char* kTargetSignature = "(Ljava/lang/Object;Ljava/lang/Object;)I";

// The descriptor's target object and method, or the code of what is missing.
struct Target {
  jobject object = nullptr;
  jmethodID method = nullptr;
  // Zero means that both members above are set; otherwise they are null and this is the native's
  // result.
  jint missing = 0;
};

Target findTarget(JNIEnv* env, jobject descriptor) {
  const jfieldID object_field = findField(env, descriptor, "object_", "Ljava/lang/Object;");
  if (object_field == nullptr) return {nullptr, nullptr, badArgument(2, 3)};
  const jfieldID method_field = findField(env, descriptor, "method_", "Ljava/lang/String;");
  if (method_field == nullptr) return {nullptr, nullptr, badArgument(2, 4)};
  Target target;
  target.object = env->GetObjectField(descriptor, object_field);
  if (target.object == nullptr) return {nullptr, nullptr, badArgument(2, 5)};
  const auto name = static_cast<jstring>(env->GetObjectField(descriptor, method_field));
  if (name == nullptr) return {nullptr, nullptr, badArgument(2, 6)};
  const jclass target_class = env->GetObjectClass(target.object);
  if (target_class == nullptr) return {nullptr, nullptr, badArgument(2, 7)};
  const char* method_name = env->GetStringUTFChars(name, nullptr);
  if (method_name != nullptr) {
    // The look-up goes by the object's run-time class, inherited methods included, and needs
    // exactly two Object parameters and an int result; an overload with other types is not found.
    target.method = env->GetMethodID(target_class, method_name, kTargetSignature);
    env->ReleaseStringUTFChars(name, method_name);
  }
  if (target.method == nullptr) {
    // GetMethodID leaves a NoSuchMethodError pending; clearing it lets the Java caller see the
    // error code instead of an exception.
    env->ExceptionClear();
    return {nullptr, nullptr, badArgument(2, 8)};
  }
  return target;
}

// The handle of a callback native's holder: null -> 0x10061100, no field -> 0x10061200.
std::optional<std::uint32_t> callBackHandle(JNIEnv* env, jobject holder, jint& code) {
  return handleOf(env, holder, badArgument(1, 1), badArgument(1, 2), code);
}

}  // namespace

void vemrel::jni::setContextConverter(JNIEnv* env, std::uint32_t callback, ContextConverter converter) {
  if (CallBackData* data = useCallBackDataOf(callback)) {
    data->converter.store(converter);
    endUse(env, data);
  }
}

VEMREL_NATIVE jint JNICALL Jni_createCallBack(JNIEnv* env, jclass, jobject holder, jobject descriptor,
                                                jobject context, jint flags, jshort prio) {
  jint code = 0;
  if (!callBackHandle(env, holder, code)) return code;
  if (descriptor == nullptr) return badArgument(2, 1);
  return shielded([&] {
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) != JNI_OK) return kInternalError;
    const jclass descriptor_class = env->GetObjectClass(descriptor);
    if (descriptor_class == nullptr) return badArgument(2, 2);
    const Target target = findTarget(env, descriptor);
    if (target.missing != 0) return target.missing;
    auto data = std::make_unique<CallBackData>();
    // The callback outlives this native call, so both objects need global references; the target's
    // also keeps its class loaded, without which the method ID would become invalid.
    data->target = env->NewGlobalRef(target.object);
    data->context = context != nullptr ? env->NewGlobalRef(context) : nullptr;
    data->vm = vm;
    data->method = target.method;
    CallBackData* record = data.release();
    // Ownership passes to the listing here. This has to precede BV_createCallBack, since a routine
    // started with an unlisted record calls nothing.
    listCallBackData(record);
    uint32_t handle = 0;
    // The priority is sign-extended: -2 arrives as 0xFFFFFFFE.
    const auto result = static_cast<jint>(
        BV_createCallBack(&handle, reinterpret_cast<void*>(&callBackTrampoline), record, static_cast<uint32_t>(flags),
                          static_cast<uint32_t>(static_cast<std::int32_t>(prio))));
    if (result != 0) {
      // No callback exists to use the record, so ending the listing's use, the only one, frees it
      // with its global references.
      unlistCallBackData(env, record);
      return result;
    }
    setHolderInt(env, holder, handle);
    return result;
  });
}
VEMREL_JAVA_NAME(createCallBack)

VEMREL_NATIVE jint JNICALL Jni_removeCallBack(JNIEnv* env, jclass, jobject holder) {
  jint code = 0;
  const auto handle = callBackHandle(env, holder, code);
  if (!handle) return code;
  setHolderInt(env, holder, 0);
  // The look-up goes through the handle's thread in the library, so it has to come before the
  // removal; null means a callback not made by this binding, which is still removed.
  CallBackData* data = useCallBackDataOf(*handle);
  const auto result = static_cast<jint>(BV_removeCallBack(*handle));
  if (data != nullptr) {
    // The listing's use, then the one taken for the look-up: a run of the
    // routine that is still going on keeps the record until it ends, and
    // the record is not touched after this call's last use of it.
    unlistCallBackData(env, data);
    endUse(env, data);
  }
  return result;
}
VEMREL_JAVA_NAME(removeCallBack)

VEMREL_NATIVE jint JNICALL Jni_execCallBack(JNIEnv* env, jclass, jobject holder, jobject context, jint) {
  jint code = 0;
  const auto handle = callBackHandle(env, holder, code);
  if (!handle) return code;
  // The target runs in the calling thread, without the trampoline, so the context is passed on
  // unconverted.
  CallBackData* data = useCallBackDataOf(*handle);
  if (data == nullptr) return badArgument(1, 3);
  // The caller's own call: an exception of the target reaches the caller.
  const jint result = env->CallIntMethod(data->target, data->method, data->context, context);
  // An exception may be pending here; deleting global references is among the JNI calls allowed in
  // that state.
  endUse(env, data);
  return result;
}
VEMREL_JAVA_NAME(execCallBack)

VEMREL_NATIVE jint JNICALL Jni_getCallState(JNIEnv* env, jclass, jobject holder, jobject state) {
  jint code = 0;
  const auto handle = callBackHandle(env, holder, code);
  if (!handle) return code;
  if (state == nullptr) return badArgument(2, 1);
  BvCallState words{};
  const auto result = static_cast<jint>(BV_getCallState(*handle, &words));
  if (result == 0) setCallState(env, state, words);
  return result;
}
VEMREL_JAVA_NAME(getCallState)

void vemrel::jni::setCallState(JNIEnv* env, jobject state, const BvCallState& words) {
  setIntField(env, state, "requested", words.requested);
  setIntField(env, state, "performed", words.performed);
  setIntField(env, state, "state", words.state);
  setIntField(env, state, "error", words.error);
}

jint vemrel::jni::createOnCallBack(JNIEnv* env, jobject holder, jint number, jobject callback, jint flags,
                                   ContextConverter converter, CreateOnCallBack create) {
  if (holder == nullptr) return badArgument(1);
  if (callback == nullptr) return badArgument(3);
  // Only the presence of the field counts here; its old value is dropped.
  if (!holderValue(env, holder)) return badArgument(1);
  const auto object = holderValue(env, callback);
  if (!object) return badArgument(3);
  // Stored before the create call, because a timer or interrupt may trigger the callback as soon
  // as it exists.
  setContextConverter(env, *object, converter);
  uint32_t handle = 0;
  const auto result =
      static_cast<jint>(create(&handle, static_cast<uint32_t>(number), *object, static_cast<uint32_t>(flags)));
  if (result == 0) setHolderInt(env, holder, handle);
  return result;
}

jint vemrel::jni::getStateOf(JNIEnv* env, jobject holder, jobject state, GetCallState get) {
  if (holder == nullptr) return badArgument(1);
  if (state == nullptr) return badArgument(2);
  const auto handle = holderValue(env, holder);
  if (!handle) return badArgument(1);
  BvCallState words{};
  const auto result = static_cast<jint>(get(*handle, &words));
  if (result == 0) setCallState(env, state, words);
  return result;
}
