// What the timer and interrupt natives take from the callback natives.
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

// createTimer and createInterrupt: null holder -> first argument, null
// callback holder -> third, then the holders' fields in the same order; the
// binding's callback gets the converter, and the new handle goes to the holder.
using CreateOnCallBack = BvErrorCode (*)(uint32_t* handle, uint32_t number, uint32_t callback, uint32_t flags);
jint createOnCallBack(JNIEnv* env, jobject holder, jint number, jobject callback, jint flags,
                      ContextConverter converter, CreateOnCallBack create);
// getTimerState and getInterruptState: null holder -> first argument, null
// state -> second, holder without its field -> first; the four state words
// go to the state object on success.
using GetCallState = BvErrorCode (*)(uint32_t handle, BvCallState* state);
jint getStateOf(JNIEnv* env, jobject holder, jobject state, GetCallState get);

}  // namespace vemrel::jni
