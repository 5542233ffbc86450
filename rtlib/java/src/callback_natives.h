// What the timer natives take from the callback natives.
#pragma once

#include <jni.h>

#include <cstdint>

#include "callback_data.h"
#include "vemrel/vemrel.h"

namespace vemrel::jni {

// Gives the binding's callback of that handle the converter of its context
// record; a handle that is no callback of the binding is left as it is.
void setContextConverter(JNIEnv* env, std::uint32_t callback, ContextConverter converter);
// The four state words into the state object's "requested", "performed",
// "state" and "error".
void setCallState(JNIEnv* env, jobject state, const BvCallState& words);

}  // namespace vemrel::jni
