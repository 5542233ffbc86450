// The timer natives. A timer that triggers a callback of the binding gives
// it the timer converter, so the Java method receives a TimerUserContext.
#include "callback_natives.h"
#include "jni_support.h"
#include "vemrel/vemrel.h"

using namespace vemrel::jni;

namespace {

// The handle of a timer's holder: null or no field -> first argument.
std::optional<std::uint32_t> timerOf(JNIEnv* env, jobject holder, jint& code) {
  return handleOf(env, holder, badArgument(1), badArgument(1), code);
}

jint onTimer(JNIEnv* env, jobject holder, BvErrorCode (*call)(uint32_t)) {
  return callOnHandle(env, holder, badArgument(1), badArgument(1), call);
}

}  // namespace

VEMREL_NATIVE jint JNICALL Jni_createTimer(JNIEnv* env, jclass, jobject holder, jint delay, jobject callback,
                                             jint flags) {
  if (holder == nullptr) return badArgument(1);
  if (callback == nullptr) return badArgument(3);
  if (!holderValue(env, holder)) return badArgument(1);
  const auto object = holderValue(env, callback);
  if (!object) return badArgument(3);
  setContextConverter(env, *object, timerContextObject);
  uint32_t timer = 0;
  const auto result = static_cast<jint>(
      BV_createTimer(&timer, static_cast<uint32_t>(delay), *object, static_cast<uint32_t>(flags)));
  if (result == 0) setHolderInt(env, holder, timer);
  return result;
}
VEMREL_JAVA_NAME(createTimer)

VEMREL_NATIVE jint JNICALL Jni_removeTimer(JNIEnv* env, jclass, jobject holder) {
  return onTimer(env, holder, BV_removeTimer);
}
VEMREL_JAVA_NAME(removeTimer)

VEMREL_NATIVE jint JNICALL Jni_stopTimer(JNIEnv* env, jclass, jobject holder) {
  return onTimer(env, holder, BV_stopTimer);
}
VEMREL_JAVA_NAME(stopTimer)

VEMREL_NATIVE jint JNICALL Jni_disableTimer(JNIEnv* env, jclass, jobject holder) {
  return onTimer(env, holder, BV_disableTimer);
}
VEMREL_JAVA_NAME(disableTimer)

VEMREL_NATIVE jint JNICALL Jni_enableTimer(JNIEnv* env, jclass, jobject holder) {
  return onTimer(env, holder, BV_enableTimer);
}
VEMREL_JAVA_NAME(enableTimer)

VEMREL_NATIVE jint JNICALL Jni_cancelTimer(JNIEnv* env, jclass, jobject holder) {
  return onTimer(env, holder, BV_cancelTimer);
}
VEMREL_JAVA_NAME(cancelTimer)

VEMREL_NATIVE jint JNICALL Jni_startTimer(JNIEnv* env, jclass, jobject holder, jint flags, jint delay) {
  jint code = 0;
  const auto timer = timerOf(env, holder, code);
  if (!timer) return code;
  return static_cast<jint>(BV_startTimer(*timer, static_cast<uint32_t>(flags), static_cast<uint32_t>(delay)));
}
VEMREL_JAVA_NAME(startTimer)

VEMREL_NATIVE jint JNICALL Jni_getTimerState(JNIEnv* env, jclass, jobject holder, jobject state) {
  if (holder == nullptr) return badArgument(1);
  if (state == nullptr) return badArgument(2);
  const auto timer = holderValue(env, holder);
  if (!timer) return badArgument(1);
  BvCallState words{};
  const auto result = static_cast<jint>(BV_getTimerState(*timer, &words));
  if (result == 0) setCallState(env, state, words);
  return result;
}
VEMREL_JAVA_NAME(getTimerState)
