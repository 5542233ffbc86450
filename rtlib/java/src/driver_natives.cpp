// The natives of the driver as a whole, its error texts, configuration,
// debug output and the calling thread's priority.
#include <vector>

#include "jni_support.h"
#include "vemrel/vemrel.h"

using namespace vemrel::jni;

namespace {

// Driver configuration data has no length of its own; the library may read
// or write more than the Java array holds, so the buffer is never smaller than this.
constexpr std::size_t kConfigBufferFloor = 65536;

// The buffer is zeroed and at least the floor's size: a 100-byte array gets 65536 bytes, a
// 70000-byte one gets 70000. The array must not be null, as GetArrayLength needs a real one; both
// callers check that first.
std::vector<jbyte> configBuffer(JNIEnv* env, jbyteArray data) {
  const auto length = static_cast<std::size_t>(env->GetArrayLength(data));
  return std::vector<jbyte>(std::max(length, kConfigBufferFloor), 0);
}

}  // namespace

VEMREL_NATIVE void JNICALL Jni_initModule(JNIEnv* env, jclass, jstring module) {
  // Without a module name the one set before is left alone.
  if (module == nullptr) return;
  shielded([&] {
    setModuleName(JavaText(env, module).c_str());
    return 0;
  });
}
// Adds the name under which the Java class finds the native, beside the Jni_ one; beep below goes
// without it.
VEMREL_JAVA_NAME(initModule)

VEMREL_NATIVE jint JNICALL Jni_startKernel(JNIEnv*, jclass) { return static_cast<jint>(BV_startKernel()); }
VEMREL_JAVA_NAME(startKernel)

VEMREL_NATIVE jint JNICALL Jni_stopKernel(JNIEnv*, jclass) { return static_cast<jint>(BV_stopKernel()); }
VEMREL_JAVA_NAME(stopKernel)

VEMREL_NATIVE jint JNICALL Jni_resetKernel(JNIEnv*, jclass, jint flags) {
  return static_cast<jint>(BV_resetKernel(static_cast<uint32_t>(flags)));
}
VEMREL_JAVA_NAME(resetKernel)

VEMREL_NATIVE jint JNICALL Jni_openDriver(JNIEnv* env, jclass, jstring customer) {
  // The temporary JavaText lives until the end of the full expression, so its c_str pointer stays
  // valid during the library call.
  return shielded([&] { return static_cast<jint>(BV_openDriver(JavaText(env, customer).c_str())); });
}
VEMREL_JAVA_NAME(openDriver)

VEMREL_NATIVE jint JNICALL Jni_closeDriver(JNIEnv*, jclass) { return static_cast<jint>(BV_closeDriver()); }
VEMREL_JAVA_NAME(closeDriver)

VEMREL_NATIVE jint JNICALL Jni_getDriverVersion(JNIEnv* env, jclass, jobject holder) {
  // Argument numbers count the Java parameters, so the holder, which follows env and the class, is
  // number 1.
  if (holder == nullptr) return badArgument(1);
  uint32_t version = 0;
  const auto result = static_cast<jint>(BV_getDriverVersion(&version));
  if (result == 0) setHolderInt(env, holder, version);
  return result;
}
VEMREL_JAVA_NAME(getDriverVersion)

VEMREL_NATIVE jint JNICALL Jni_getErrorString(JNIEnv* env, jclass, jint error, jobject holder, jint language) {
  if (holder == nullptr) return badArgument(1);
  // Checked before the library is asked, so a holder without a String field yields kNoField
  // whatever the error number.
  if (findField(env, holder, "value_", "Ljava/lang/String;") == nullptr) return kNoField;
  // The caller's own buffer rather than the process's one, which another
  // thread's call may overwrite before the text is read.
  char text[256] = {};
  const auto result = static_cast<jint>(
      BV_getErrorStringEx(static_cast<BvErrorCode>(error), text, static_cast<uint32_t>(language)));
  if (result == 0) setHolderString(env, holder, text);
  return result;
}
VEMREL_JAVA_NAME(getErrorString)

VEMREL_NATIVE jint JNICALL Jni_addErrorString(JNIEnv* env, jclass, jint error, jstring name, jint language) {
  return shielded([&] {
    return static_cast<jint>(BV_addErrorString(static_cast<BvErrorCode>(error), JavaText(env, name).c_str(),
                                               static_cast<uint32_t>(language)));
  });
}
VEMREL_JAVA_NAME(addErrorString)

VEMREL_NATIVE jint JNICALL Jni_getDriverConfig(JNIEnv* env, jclass, jstring manager, jint type, jbyteArray data) {
  if (data == nullptr) return badArgument(3);
  return shielded([&] {
    // The library gets a fresh zeroed buffer, not the array's present content.
    std::vector<jbyte> buffer = configBuffer(env, data);
    const auto result =
        static_cast<jint>(BV_getDriverConfig(JavaText(env, manager).c_str(), type, buffer.data()));
    // Only the array's own length is copied back: for a 100-byte array the other 65436 bytes of
    // the buffer are dropped. A longer region would raise ArrayIndexOutOfBoundsException.
    env->SetByteArrayRegion(data, 0, env->GetArrayLength(data), buffer.data());
    return result;
  });
}
VEMREL_JAVA_NAME(getDriverConfig)

VEMREL_NATIVE jint JNICALL Jni_setDriverConfig(JNIEnv* env, jclass, jstring manager, jint type, jbyteArray data) {
  if (data == nullptr) return badArgument(3);
  return shielded([&] {
    std::vector<jbyte> buffer = configBuffer(env, data);
    // Bytes past the array's end stay zero, so for a 10-byte array the library sees those 10 bytes
    // followed by zeros.
    env->GetByteArrayRegion(data, 0, env->GetArrayLength(data), buffer.data());
    // The buffer is local to this call and freed on return, so whatever the library writes into it
    // does not reach the Java array.
    return static_cast<jint>(BV_setDriverConfig(JavaText(env, manager).c_str(), type, buffer.data()));
  });
}
VEMREL_JAVA_NAME(setDriverConfig)

VEMREL_NATIVE jint JNICALL Jni_logMessage(JNIEnv* env, jclass, jint level, jstring text) {
  return shielded(
      [&] { return static_cast<jint>(BV_logMessage(static_cast<uint32_t>(level), JavaText(env, text).c_str())); });
}
VEMREL_JAVA_NAME(logMessage)

// Only the Jni_ name: the Java class has no beep.
VEMREL_NATIVE jint JNICALL Jni_beep(JNIEnv*, jclass, jint frequency, jint duration) {
  return static_cast<jint>(BV_beep(static_cast<uint32_t>(frequency), duration));
}

VEMREL_NATIVE jint JNICALL Jni_setThreadPrio(JNIEnv*, jclass, jint prio) {
  // The library takes the priority as an unsigned word, so a negative Java value arrives with its
  // bits unchanged, -1 as 0xFFFFFFFF.
  return static_cast<jint>(BV_setThreadPrio(static_cast<uint32_t>(prio)));
}
VEMREL_JAVA_NAME(setThreadPrio)

VEMREL_NATIVE jint JNICALL Jni_getThreadPrio(JNIEnv* env, jclass, jobject holder) {
  if (holder == nullptr) return badArgument(1);
  uint32_t prio = 0;
  const auto result = static_cast<jint>(BV_getThreadPrio(&prio));
  // The field is only tested by writing it, so a library error takes precedence over kNoField.
  if (result == 0 && !setHolderInt(env, holder, prio)) return kNoField;
  return result;
}
VEMREL_JAVA_NAME(getThreadPrio)
