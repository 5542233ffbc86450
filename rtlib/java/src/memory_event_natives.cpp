// The natives of shared memory, kernel events and posted messages. Handles
// and block addresses travel as Java ints: the library's blocks lie below 2 GiB.
#include <cstdint>

#include "jni_support.h"
#include "vemrel/vemrel.h"

using namespace vemrel::jni;

namespace {

// Carries Java calls on shared memory, events and messages to the BV_ functions, with holder
// objects keeping the 32-bit handle or address between calls. A create call fills the holder's
// "value_", later calls read it, and a successful free or close sets it to 0. Holders are checked
// before the library is called, so a bad one returns an argument code with nothing created or
// changed. Natives that take a name run their body in shielded, since building the text can throw.
std::uint32_t addressValue(const void* address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}
// The value is widened as unsigned, so the upper half of a 64-bit pointer is zero and never a
// copied sign bit.
void* addressOf(std::uint32_t value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)); }

// The handle of an event's holder (also a block's): null -> first argument, no field -> second.
std::optional<std::uint32_t> eventOf(JNIEnv* env, jobject holder, jint& code) {
  return handleOf(env, holder, badArgument(1), badArgument(2), code);
}

jint onEvent(JNIEnv* env, jobject holder, BvErrorCode (*call)(uint32_t)) {
  return callOnHandle(env, holder, badArgument(1), badArgument(2), call);
}

}  // namespace

VEMREL_NATIVE jint JNICALL Jni_createSharedMem(JNIEnv* env, jclass, jobject app, jobject sys, jstring name,
                                                 jint size, jint flags) {
  // The fields are checked before the block exists, because an address that could not be stored
  // afterwards would be lost to the Java program. The second holder is optional and may be null.
  if (app == nullptr || !holderValue(env, app)) return badArgument(1);
  if (sys != nullptr && !holderValue(env, sys)) return badArgument(2);
  return shielded([&] {
    void* app_address = nullptr;
    void* sys_address = nullptr;
    // A null sys is passed on as a null pointer, not as a place to fill. The temporary JavaText
    // lives until the whole call expression ends, so its c_str() stays valid throughout.
    const auto result = static_cast<jint>(BV_createSharedMem(&app_address, sys != nullptr ? &sys_address : nullptr,
                                                             JavaText(env, name).c_str(), size,
                                                             static_cast<uint32_t>(flags)));
    if (result == 0) {
      setHolderInt(env, app, addressValue(app_address));
      if (sys != nullptr) setHolderInt(env, sys, addressValue(sys_address));
    }
    return result;
  });
}
VEMREL_JAVA_NAME(createSharedMem)

VEMREL_NATIVE jint JNICALL Jni_freeSharedMem(JNIEnv* env, jclass, jobject holder) {
  jint code = 0;
  const auto address = eventOf(env, holder, code);
  if (!address) return code;
  const auto result = static_cast<jint>(BV_freeSharedMem(addressOf(*address)));
  // Clearing the holder keeps a later call from using the address of a freed block. After a
  // failure the address stays, so the call can be repeated.
  if (result == 0) setHolderInt(env, holder, 0);
  return result;
}
VEMREL_JAVA_NAME(freeSharedMem)

VEMREL_NATIVE jint JNICALL Jni_createEvent(JNIEnv* env, jclass, jobject holder, jstring name, jint flags) {
  jint code = 0;
  // Only the presence of the field matters here; a handle already in the holder is ignored and
  // overwritten on success.
  if (!eventOf(env, holder, code)) return code;
  return shielded([&] {
    uint32_t event = 0;
    const auto result =
        static_cast<jint>(BV_createEvent(&event, JavaText(env, name).c_str(), static_cast<uint32_t>(flags)));
    if (result == 0) setHolderInt(env, holder, event);
    return result;
  });
}
VEMREL_JAVA_NAME(createEvent)

VEMREL_NATIVE jint JNICALL Jni_setEvent(JNIEnv* env, jclass, jobject holder) { return onEvent(env, holder, BV_setEvent); }
VEMREL_JAVA_NAME(setEvent)

VEMREL_NATIVE jint JNICALL Jni_resetEvent(JNIEnv* env, jclass, jobject holder) {
  return onEvent(env, holder, BV_resetEvent);
}
VEMREL_JAVA_NAME(resetEvent)

VEMREL_NATIVE jint JNICALL Jni_pulseEvent(JNIEnv* env, jclass, jobject holder) {
  return onEvent(env, holder, BV_pulseEvent);
}
VEMREL_JAVA_NAME(pulseEvent)

VEMREL_NATIVE jint JNICALL Jni_closeEvent(JNIEnv* env, jclass, jobject holder) {
  const jint result = onEvent(env, holder, BV_closeEvent);
  // The handle is forgotten only once the close has succeeded; after an error the holder still
  // names the event.
  if (result == 0) setHolderInt(env, holder, 0);
  return result;
}
VEMREL_JAVA_NAME(closeEvent)

VEMREL_NATIVE jint JNICALL Jni_waitForEvent(JNIEnv* env, jclass, jobject holder, jint flags, jint timeOut) {
  jint code = 0;
  const auto event = eventOf(env, holder, code);
  if (!event) return code;
  return static_cast<jint>(BV_waitForEvent(*event, static_cast<uint32_t>(flags), timeOut));
}
VEMREL_JAVA_NAME(waitForEvent)

VEMREL_NATIVE jint JNICALL Jni_getEventState(JNIEnv* env, jclass, jobject holder, jobject state) {
  // Both null checks come before either field check, so a null state is reported even if the
  // holder lacks its field. A missing field here gives that argument's own code, unlike eventOf,
  // which gives the second argument's code for the first holder.
  if (holder == nullptr) return badArgument(1);
  if (state == nullptr) return badArgument(2);
  const auto event = holderValue(env, holder);
  if (!event) return badArgument(1);
  if (!holderValue(env, state)) return badArgument(2);
  uint32_t signalled = 0;
  const auto result = static_cast<jint>(BV_getEventState(*event, &signalled));
  if (result == 0) setHolderInt(env, state, signalled);
  return result;
}
VEMREL_JAVA_NAME(getEventState)

VEMREL_NATIVE jint JNICALL Jni_postMessage(JNIEnv* env, jclass, jobject window, jint msg, jint wP, jint lP) {
  jint code = 0;
  // A window without the field is reported as the first argument, so eventOf, which would name the
  // second, does not fit.
  const auto handle = handleOf(env, window, badArgument(1), badArgument(1), code);
  if (!handle) return code;
  // The casts keep all 32 bits: a wP of -1 arrives as 0xFFFFFFFF.
  return static_cast<jint>(
      BV_postMessage(*handle, static_cast<uint32_t>(msg), static_cast<uint32_t>(wP), static_cast<uint32_t>(lP)));
}
VEMREL_JAVA_NAME(postMessage)
