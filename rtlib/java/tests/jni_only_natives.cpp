// The test runner's bridge to the natives that the driver library exports
// only as Jni_<name>: loaded by the Java class JniOnly, it binds them by those
// exported names to JniOnly's static natives, as a Java program that
// registers them itself would.
#include <jni.h>

extern "C" {
jint Jni_createInterrupt(JNIEnv*, jclass, jobject, jint, jobject, jint);
jint Jni_removeInterrupt(JNIEnv*, jclass, jobject);
jint Jni_disableInterrupt(JNIEnv*, jclass, jobject);
jint Jni_enableInterrupt(JNIEnv*, jclass, jobject);
jint Jni_simulateInterrupt(JNIEnv*, jclass, jobject);
jint Jni_getInterruptState(JNIEnv*, jclass, jobject, jobject);
jint Jni_createDeviceInterrupt(JNIEnv*, jclass, jobject, jobject, jobject, jint);
}

namespace {

constexpr const char* kHolderCall = "(Ljava/lang/Object;)I";

void* native(auto* function) { return reinterpret_cast<void*>(function); }

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK) return JNI_ERR;
  const jclass type = env->FindClass("JniOnly");
  if (type == nullptr) return JNI_ERR;
  const JNINativeMethod methods[] = {
      {const_cast<char*>("createInterrupt"), const_cast<char*>("(Ljava/lang/Object;ILjava/lang/Object;I)I"),
       native(Jni_createInterrupt)},
      {const_cast<char*>("removeInterrupt"), const_cast<char*>(kHolderCall), native(Jni_removeInterrupt)},
      {const_cast<char*>("disableInterrupt"), const_cast<char*>(kHolderCall), native(Jni_disableInterrupt)},
      {const_cast<char*>("enableInterrupt"), const_cast<char*>(kHolderCall), native(Jni_enableInterrupt)},
      {const_cast<char*>("simulateInterrupt"), const_cast<char*>(kHolderCall), native(Jni_simulateInterrupt)},
      {const_cast<char*>("getInterruptState"), const_cast<char*>("(Ljava/lang/Object;Ljava/lang/Object;)I"),
       native(Jni_getInterruptState)},
      {const_cast<char*>("createDeviceInterrupt"),
       const_cast<char*>("(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;I)I"),
       native(Jni_createDeviceInterrupt)},
  };
  if (env->RegisterNatives(type, methods, sizeof methods / sizeof methods[0]) != JNI_OK) return JNI_ERR;
  return JNI_VERSION_1_8;
}
