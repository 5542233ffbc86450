// The timer natives. A timer that triggers a callback of the binding gives
// it the timer converter, so the Java method receives a TimerUserContext.
#include "callback_natives.h"
#include "jni_support.h"
#include "vemrel/vemrel.h"

using namespace vemrel::jni;

// Hands Java's timer calls to the library. Creation goes through createOnCallBack, which gets the
// timer converter and BV_createTimer; the calls that act on an existing timer take its handle from
// the holder's "value_". In those that go through callOnFirstHandle or handleOf, a null holder and
// one without the field give the same code, and the library is not called.
VEMREL_NATIVE jint JNICALL Jni_createTimer(JNIEnv* env, jclass, jobject holder, jint delay, jobject callback,
                                             jint flags) {
  return createOnCallBack(env, holder, delay, callback, flags, timerContextObject, BV_createTimer);
}
VEMREL_JAVA_NAME(createTimer)

VEMREL_NATIVE jint JNICALL Jni_removeTimer(JNIEnv* env, jclass, jobject holder) {
  return callOnFirstHandle(env, holder, BV_removeTimer);
}
VEMREL_JAVA_NAME(removeTimer)

VEMREL_NATIVE jint JNICALL Jni_stopTimer(JNIEnv* env, jclass, jobject holder) {
  return callOnFirstHandle(env, holder, BV_stopTimer);
}
VEMREL_JAVA_NAME(stopTimer)

VEMREL_NATIVE jint JNICALL Jni_disableTimer(JNIEnv* env, jclass, jobject holder) {
  return callOnFirstHandle(env, holder, BV_disableTimer);
}
VEMREL_JAVA_NAME(disableTimer)

VEMREL_NATIVE jint JNICALL Jni_enableTimer(JNIEnv* env, jclass, jobject holder) {
  return callOnFirstHandle(env, holder, BV_enableTimer);
}
VEMREL_JAVA_NAME(enableTimer)

VEMREL_NATIVE jint JNICALL Jni_cancelTimer(JNIEnv* env, jclass, jobject holder) {
  return callOnFirstHandle(env, holder, BV_cancelTimer);
}
VEMREL_JAVA_NAME(cancelTimer)

VEMREL_NATIVE jint JNICALL Jni_startTimer(JNIEnv* env, jclass, jobject holder, jint flags, jint delay) {
  jint code = 0;
  // callOnFirstHandle can pass only the handle, so the look-up is done here with the same two
  // codes to make room for flags and delay.
  const auto timer = handleOf(env, holder, badArgument(1), badArgument(1), code);
  if (!timer) return code;
  // The delay is passed as unsigned, so -1 from Java becomes 4294967295.
  return static_cast<jint>(BV_startTimer(*timer, static_cast<uint32_t>(flags), static_cast<uint32_t>(delay)));
}
VEMREL_JAVA_NAME(startTimer)

VEMREL_NATIVE jint JNICALL Jni_getTimerState(JNIEnv* env, jclass, jobject holder, jobject state) {
  return getStateOf(env, holder, state, BV_getTimerState);
}
VEMREL_JAVA_NAME(getTimerState)
