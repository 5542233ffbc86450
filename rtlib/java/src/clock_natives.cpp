// The clock natives. The four clock holders receive the low 32 bits of the
// 64-bit clock value, zero-extended, as callers of the binding expect.
#include "jni_support.h"
#include "vemrel/vemrel.h"

using namespace vemrel::jni;

namespace {

// Hands the library's clocks to Java through value holders. Four natives differ only in the
// library function they pass to one helper, which first makes sure the holder has a long field,
// then reads the clock and writes the holder only on success. The calibration works much the same
// way, with an int holder for the frequency.
jint readClock(JNIEnv* env, jobject holder, BvErrorCode (*read)(uint64_t*)) {
  if (holder == nullptr || findField(env, holder, "value_", "J") == nullptr) return badArgument(1);
  uint64_t clock = 0;
  const auto result = static_cast<jint>(read(&clock));
  // A clock of 0x123456789 is stored as 0x23456789, so the value starts over after 2^32 units; the
  // mask keeps it non-negative.
  if (result == 0) setHolderLong(env, holder, static_cast<jlong>(clock & 0xFFFFFFFFu));
  return result;
}

}  // namespace

VEMREL_NATIVE jint JNICALL Jni_calibrateMachineTime(JNIEnv* env, jclass, jobject holder, jint flags) {
  if (holder == nullptr || !holderValue(env, holder)) return badArgument(1);
  uint32_t frequency = 0;
  const auto result = static_cast<jint>(BV_calibrateMachineTime(&frequency, static_cast<uint32_t>(flags)));
  if (result == 0) setHolderInt(env, holder, frequency);
  return result;
}
VEMREL_JAVA_NAME(calibrateMachineTime)

VEMREL_NATIVE jint JNICALL Jni_getSystemTicks(JNIEnv* env, jclass, jobject holder) {
  return readClock(env, holder, BV_getSystemTicks);
}
VEMREL_JAVA_NAME(getSystemTicks)

VEMREL_NATIVE jint JNICALL Jni_getSystemTime(JNIEnv* env, jclass, jobject holder) {
  return readClock(env, holder, BV_getSystemTime);
}
VEMREL_JAVA_NAME(getSystemTime)

VEMREL_NATIVE jint JNICALL Jni_getMachineTime(JNIEnv* env, jclass, jobject holder) {
  return readClock(env, holder, BV_getMachineTime);
}
VEMREL_JAVA_NAME(getMachineTime)

VEMREL_NATIVE jint JNICALL Jni_getAbsTime(JNIEnv* env, jclass, jobject holder) {
  return readClock(env, holder, BV_getAbsTime);
}
VEMREL_JAVA_NAME(getAbsTime)
