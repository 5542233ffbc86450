// The test runner's bridge to the natives that the driver library exports
// only as Jni_<name>: loaded by the Java class JniOnly, it binds them by those
// exported names to JniOnly's static natives, as a Java program that
// registers them itself would. It also calls the library's interrupt and
// port functions, looked up by their names, for the runner.
#include <dlfcn.h>
#include <jni.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "vemrel/vemrel.h"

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

// The library's export of that name, of the type of the function declared under it.
template <class Function>
Function* byName(Function*, const char* name) {
  static void* const library = dlopen("libvemrel.so", RTLD_NOW | RTLD_NOLOAD);
  return library != nullptr ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
}
#define EXPORT(function) byName(&function, #function)

// JniOnly.callByName(name, handle, a, b): the named interrupt or port
// function with the handle and two numbers (an irq, an object, a length,
// an event, a command, or whether to pass a state); -1 for a name it does
// not know or the library does not export.
jint JNICALL callByName(JNIEnv* env, jclass, jstring jname, jlong handle, jint a, jint b) {
  const char* text = env->GetStringUTFChars(jname, nullptr);
  if (text == nullptr) return -1;
  const std::string_view name(text);
  void* port = reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle));
  const auto number = static_cast<std::uint32_t>(handle);
  std::uint32_t made = 0;
  std::uint32_t state = 0;
  std::uint32_t length = 0;
  unsigned char bytes[16] = {};
  unsigned char record[144] = {};
  jint result = -1;
  const auto call = [&](auto* function, auto... arguments) {
    if (function != nullptr) result = static_cast<jint>(function(arguments...));
  };
  if (name == "BV_createInterrupt") {
    call(EXPORT(BV_createInterrupt), &made, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), 0u);
  } else if (name == "BV_createDeviceInterrupt") {
    call(EXPORT(BV_createDeviceInterrupt), &made, static_cast<void*>(record), static_cast<std::uint32_t>(b), 0u);
  } else if (name == "BV_removeInterrupt") {
    call(EXPORT(BV_removeInterrupt), number);
  } else if (name == "BV_disableInterrupt") {
    call(EXPORT(BV_disableInterrupt), number);
  } else if (name == "BV_enableInterrupt") {
    call(EXPORT(BV_enableInterrupt), number);
  } else if (name == "BV_simulateInterrupt") {
    call(EXPORT(BV_simulateInterrupt), number);
  } else if (name == "BV_getInterruptState") {
    call(EXPORT(BV_getInterruptState), number, a != 0 ? &state : nullptr);
  } else if (name == "BV_closePort") {
    call(EXPORT(BV_closePort), port);
  } else if (name == "BV_getPortState") {
    call(EXPORT(BV_getPortState), port, a != 0 ? static_cast<void*>(&state) : nullptr, 0u);
  } else if (name == "BV_setPortState") {
    call(EXPORT(BV_setPortState), port, a != 0 ? static_cast<void*>(&state) : nullptr, 0u);
  } else if (name == "BV_recvPort") {
    call(EXPORT(BV_recvPort), port, static_cast<std::uint32_t>(b), static_cast<void*>(bytes), a, &length, 0u);
  } else if (name == "BV_xmitPort") {
    call(EXPORT(BV_xmitPort), port, static_cast<std::uint32_t>(b), static_cast<void*>(bytes), a, &length, 0u);
  } else if (name == "BV_installPortHandler") {
    call(EXPORT(BV_installPortHandler), port, static_cast<std::uint16_t>(a), static_cast<std::uint32_t>(b), 0u);
  } else if (name == "BV_removePortHandler") {
    call(EXPORT(BV_removePortHandler), port, static_cast<std::uint16_t>(a));
  } else if (name == "BV_execPortCommand") {
    call(EXPORT(BV_execPortCommand), port, static_cast<std::int32_t>(a), static_cast<void*>(nullptr), 0u);
  }
  env->ReleaseStringUTFChars(jname, text);
  return result;
}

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
      {const_cast<char*>("callByName"), const_cast<char*>("(Ljava/lang/String;JII)I"), native(callByName)},
  };
  if (env->RegisterNatives(type, methods, sizeof methods / sizeof methods[0]) != JNI_OK) return JNI_ERR;
  return JNI_VERSION_1_8;
}
