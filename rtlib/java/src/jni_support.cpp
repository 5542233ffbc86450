// The module name, the look-ups of classes and fields, holders and texts.
#include "jni_support.h"

#include <mutex>

#include "platform/cp1252.h"

namespace vemrel::jni {
namespace {

// Read by callback threads while a Java thread may replace it: locked.
std::mutex& moduleLock() {
  // A local static is built on the first call, and the language makes that first call thread-safe,
  // so no initialiser at load has to run before the lock can be used.
  static std::mutex lock;
  return lock;
}
std::string& moduleText() {
  static std::string text = "Nuvix8";
  return text;
}

// A failed look-up raised an exception in Java; it must not stay pending.
template <class T>
T clearedOnFailure(JNIEnv* env, T found) {
  // JNI allows very few calls while an exception is pending, so the failure is cleared here and
  // the caller sees only the null.
  if (found == nullptr && env->ExceptionCheck()) env->ExceptionClear();
  return found;
}

}  // namespace

std::string moduleName() {
  const std::lock_guard lock(moduleLock());
  // The copy is made while the lock is still held, so a caller keeps a whole name even if
  // setModuleName replaces the text right afterwards.
  return moduleText();
}

void setModuleName(std::string name) {
  const std::lock_guard lock(moduleLock());
  moduleText() = std::move(name);
}

jclass findModuleClass(JNIEnv* env, const char* name) {
  // With the starting module name, "Holder" gives "Nuvix8$Holder", the form in which Java names a
  // nested class. The result is a local reference.
  const std::string path = moduleName() + "$" + name;
  return clearedOnFailure(env, env->FindClass(path.c_str()));
}

std::string moduleSignature(const char* name) { return "L" + moduleName() + "$" + name + ";"; }
std::string moduleArraySignature(const char* name) { return "[" + moduleSignature(name); }

jfieldID findClassField(JNIEnv* env, jclass type, const char* name, const char* signature) {
  // A null class is accepted so that the result of findModuleClass can be passed on unchecked.
  if (type == nullptr) return nullptr;
  return clearedOnFailure(env, env->GetFieldID(type, name, signature));
}

jfieldID findField(JNIEnv* env, jobject object, const char* name, const char* signature) {
  if (object == nullptr) return nullptr;
  const jclass type = env->GetObjectClass(object);
  const jfieldID field = findClassField(env, type, name, signature);
  // The field ID does not depend on this reference. Deleting it matters on a native thread that
  // stays attached, where local references pile up because no return to Java frees them.
  env->DeleteLocalRef(type);
  return field;
}

// A new object of the class through its constructor without arguments, or null.
jobject newObject(JNIEnv* env, jclass type) {
  // A missing constructor leaves an exception pending, and NewObject must not be called then. Both
  // failures therefore end in a null object and share the one clearing below.
  const jmethodID make = env->GetMethodID(type, "<init>", "()V");
  jobject made = make != nullptr ? env->NewObject(type, make) : nullptr;
  if (made == nullptr && env->ExceptionCheck()) env->ExceptionClear();
  return made;
}

std::optional<std::uint32_t> holderValue(JNIEnv* env, jobject holder) {
  // GetFieldID matches name and type together, so a holder whose "value_" is a long counts as
  // having no field here. A null holder also ends as nothing.
  const jfieldID field = findField(env, holder, "value_", "I");
  if (field == nullptr) return std::nullopt;
  return static_cast<std::uint32_t>(env->GetIntField(holder, field));
}

std::optional<std::uint32_t> handleOf(JNIEnv* env, jobject holder, jint null_code, jint field_code, jint& code) {
  if (holder == nullptr) {
    code = null_code;
    return std::nullopt;
  }
  // code is written only on failure, so callers set it beforehand and read it only when no value
  // came back.
  const auto value = holderValue(env, holder);
  if (!value) code = field_code;
  return value;
}

jint callOnHandle(JNIEnv* env, jobject holder, jint null_code, jint field_code, std::uint32_t (*call)(std::uint32_t)) {
  jint code = 0;
  const auto handle = handleOf(env, holder, null_code, field_code, code);
  // The test is for presence, not for a nonzero handle: a holder containing 0 still reaches the
  // call.
  return handle ? static_cast<jint>(call(*handle)) : code;
}

bool setHolderInt(JNIEnv* env, jobject holder, std::uint32_t value) {
  const jfieldID field = findField(env, holder, "value_", "I");
  if (field == nullptr) return false;
  env->SetIntField(holder, field, static_cast<jint>(value));
  return true;
}

bool setHolderLong(JNIEnv* env, jobject holder, jlong value) {
  const jfieldID field = findField(env, holder, "value_", "J");
  if (field == nullptr) return false;
  env->SetLongField(holder, field, value);
  return true;
}

bool setHolderString(JNIEnv* env, jobject holder, const char* text) {
  const jfieldID field = findField(env, holder, "value_", "Ljava/lang/String;");
  if (field == nullptr) return false;
  // A null text gives a null string, so the holder's field is set to null rather than left as it
  // was.
  const jstring value = newJavaString(env, text);
  env->SetObjectField(holder, field, value);
  env->DeleteLocalRef(value);
  return true;
}

void setIntField(JNIEnv* env, jobject object, const char* name, std::uint32_t value) {
  if (const jfieldID field = findField(env, object, name, "I")) env->SetIntField(object, field, static_cast<jint>(value));
}

std::uint32_t intField(JNIEnv* env, jobject object, const char* name) {
  const jfieldID field = findField(env, object, name, "I");
  // A result of 0 can mean a stored zero, a missing field or a null object; the caller cannot tell
  // them apart.
  return field != nullptr ? static_cast<std::uint32_t>(env->GetIntField(object, field)) : 0;
}

JavaText::JavaText(JNIEnv* env, jstring text) : null_(text == nullptr) {
  if (null_) return;
  const jsize length = env->GetStringLength(text);
  // Length and buffer are settled before GetStringCritical, because no other JNI call and nothing
  // that may block is allowed until the release.
  text_.resize(static_cast<std::size_t>(length));
  const jchar* chars = env->GetStringCritical(text, nullptr);
  if (chars == nullptr) {
    env->ExceptionClear();
    // After this failure null_ stays false, so c_str() gives an empty text and not null.
    text_.clear();
    return;
  }
  for (jsize i = 0; i < length; ++i) {
    const int byte = platform::Cp1252Byte(chars[i]);
    // There is one byte for each UTF-16 unit, so a character stored as a surrogate pair becomes
    // two question marks.
    text_[static_cast<std::size_t>(i)] = byte >= 0 ? static_cast<char>(byte) : '?';
  }
  env->ReleaseStringCritical(text, chars);
}

jstring newJavaString(JNIEnv* env, const char* text) {
  if (text == nullptr) return nullptr;
  std::u16string chars;
  for (const char* byte = text; *byte != '\0'; ++byte) {
    // Without the cast to unsigned char, a byte such as 0x80 (the euro sign, U+20AC) would be
    // negative where char is signed.
    chars.push_back(static_cast<char16_t>(platform::Cp1252CodePoint(static_cast<unsigned char>(*byte))));
  }
  return env->NewString(reinterpret_cast<const jchar*>(chars.data()), static_cast<jsize>(chars.size()));
}

}  // namespace vemrel::jni
