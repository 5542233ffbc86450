// What every native method of the Java binding shares: the module name under
// which the binding finds the Java classes, the holders' "value_" fields,
// Java strings as Windows-1252 texts, argument codes, and the export macro
// that gives each native its second name. A failed look-up clears the
// exception Java raised for it, so none stays pending after a native returns.
#pragma once

#include <jni.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/error_codes.h"

namespace vemrel::jni {

// The code of a bad Java argument: position 1-3, and the step of the
// callback natives (0x10062300: the second argument's third check).
constexpr jint badArgument(std::uint32_t position, std::uint32_t step = 0) {
  return static_cast<jint>(badParam(position) | step << 8);
}
constexpr jint kNoField = static_cast<jint>(kBadParam);
constexpr jint kInternalError = static_cast<jint>(kInternal);
// BVERROR_INTERNAL with a step: a class, field or value the binding needs is missing.
constexpr jint internalStep(std::uint32_t step) { return static_cast<jint>(kInternal | step << 12); }

// The module name ("Nuvix8" until initModule replaces it).
std::string moduleName();
void setModuleName(std::string name);
// The class module + "$" + name, or null.
jclass findModuleClass(JNIEnv* env, const char* name);
// "L<module>$<name>;" and "[L<module>$<name>;".
std::string moduleSignature(const char* name);
std::string moduleArraySignature(const char* name);

// A field of the object's own class, or null.
jfieldID findField(JNIEnv* env, jobject object, const char* name, const char* signature);
jfieldID findClassField(JNIEnv* env, jclass type, const char* name, const char* signature);

// A new object of the class through its constructor without arguments, or null.
jobject newObject(JNIEnv* env, jclass type);

// The holder's int "value_"; nothing when the holder has no such field.
std::optional<std::uint32_t> holderValue(JNIEnv* env, jobject holder);
// The holder's int "value_"; without it, code becomes null_code for a null
// holder or field_code for a holder without the field.
std::optional<std::uint32_t> handleOf(JNIEnv* env, jobject holder, jint null_code, jint field_code, jint& code);
// The result of a BV_ function of the holder's handle, or the code of handleOf.
jint callOnHandle(JNIEnv* env, jobject holder, jint null_code, jint field_code, std::uint32_t (*call)(std::uint32_t));
// The same for a holder as the first argument, whose null and missing field
// both give the first argument's code (the timer and interrupt natives).
inline jint callOnFirstHandle(JNIEnv* env, jobject holder, std::uint32_t (*call)(std::uint32_t)) {
  return callOnHandle(env, holder, badArgument(1), badArgument(1), call);
}
// Stores into the holder's "value_" of that type; false without the field.
bool setHolderInt(JNIEnv* env, jobject holder, std::uint32_t value);
bool setHolderLong(JNIEnv* env, jobject holder, jlong value);
bool setHolderString(JNIEnv* env, jobject holder, const char* text);
// Sets an int field when the object has it.
void setIntField(JNIEnv* env, jobject object, const char* name, std::uint32_t value);
std::uint32_t intField(JNIEnv* env, jobject object, const char* name);

// A Java string as the library's text, Windows-1252 (characters it cannot
// hold become '?'); c_str() is null for a null string.
class JavaText {
 public:
  JavaText(JNIEnv* env, jstring text);
  const char* c_str() const { return null_ ? nullptr : text_.c_str(); }

 private:
  std::string text_;
  bool null_;
};
// A Java string of the library's Windows-1252 text.
jstring newJavaString(JNIEnv* env, const char* text);

// Runs a native's body: a C++ exception never reaches the virtual machine,
// it gives BVERROR_INTERNAL.
template <class Body>
jint shielded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return kInternalError;
  }
}

}  // namespace vemrel::jni

// After a native's definition: exports it a second time, at the same code,
// under the name the virtual machine binds for Vemrel.BV_<name>.
#define VEMREL_JAVA_NAME(name)                                                                  \
  asm(".globl Java_Vemrel_BV_1" #name "\n.type Java_Vemrel_BV_1" #name ", @function\n.set " \
      "Java_Vemrel_BV_1" #name ", Jni_" #name);

// Declares a native that the library exports by its Jni_ name.
#define VEMREL_NATIVE extern "C" JNIEXPORT
