// CallBackData: what a callback made through the Java binding calls (the
// target object and method, the recorded context, the virtual machine) and
// the trampoline through which the library's callback thread calls it.
//
// A record is listed from its callback's creation until removeCallBack.
// Each run of the target holds a use of it, so that a removal while the
// routine runs leaves the record alive until that run ends; the last use
// deletes the global references and frees it. A trigger that arrives after
// the removal finds the record unlisted and calls nothing.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstdint>

namespace vemrel::jni {

// Makes the Java object of a timer's or an interrupt's context record.
using ContextConverter = jobject (*)(JNIEnv* env, const void* context);

struct CallBackData {
  jobject target = nullptr;   // global reference
  jobject context = nullptr;  // global reference, null when none was given
  JavaVM* vm = nullptr;
  jmethodID method = nullptr;
  std::atomic<ContextConverter> converter{nullptr};
  int uses = 1;  // the listing's own, plus one per run; under the registry's lock
};

// Lists a new record (its one use is the listing's).
void listCallBackData(CallBackData* data);
// A use of the record the callback's argument points at, or null when it is
// not (or no longer) listed.
CallBackData* useCallBackData(void* argument);
// A use of the record of a callback handle, or null when the handle has no
// thread of the library or its argument is no record of the binding.
CallBackData* useCallBackDataOf(std::uint32_t callback);
// Ends a use; the last one frees the record (env null: the global references
// cannot be deleted and stay).
void endUse(JNIEnv* env, CallBackData* data);
// Unlists the record and ends the listing's use; a record no longer listed
// is left alone.
void unlistCallBackData(JNIEnv* env, CallBackData* data);
// The driver's last close has removed every callback: unlists every record
// and ends the listing's uses (a run under way keeps its record until it
// ends). Its global references are deleted in the closing thread, attached
// to the virtual machine for it when it is not.
void unlistAllCallBackData();

// The routine handed to BV_createCallBack: attaches the callback thread to
// the virtual machine for the call, calls the target's int method with
// (recorded context, converted context record) and detaches again. A Java
// exception that leaves the method is cleared; the call's result is then
// 0x1008dead, as for any routine that throws.
std::uint32_t callBackTrampoline(void* argument, void* context);

// The timer and interrupt converters: a TimerUserContext (InterruptUserContext)
// with "ctxType" word 0, "delay" ("irq") word 2 and a Handle of word 1 in
// "hTimer" ("hInterrupt"); null when a class is missing under the module.
jobject timerContextObject(JNIEnv* env, const void* context);
jobject interruptContextObject(JNIEnv* env, const void* context);

}  // namespace vemrel::jni
