// The records of the binding's callbacks, their trampoline and the context converters.
#include "callback_data.h"

#include <mutex>
#include <unordered_set>

#include "driver/callback_thread.h"
#include "driver/thread_mgr.h"
#include "library/bvcust_driver.h"
#include "jni_support.h"
#include "platform/processor_exceptions.h"

namespace vemrel::jni {
namespace {

// Carries calls of driver callbacks into Java methods through records whose lifetime is counted.
// listCallBackData enters a record in the set; the trampoline looks its argument up there, takes a
// use, calls the Java method and gives the use back. Removing a callback, or the driver's last
// close, takes the record out of the set and ends the listing's own use. Whichever use ends last
// frees the record, so a running call keeps its record. One lock guards both the set and the
// counts.
struct Registry {
  std::mutex lock;
  std::unordered_set<CallBackData*> listed;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// Runs once no use is left. With a null env the global references cannot be deleted, so only the
// record itself goes.
void freeRecord(JNIEnv* env, CallBackData* data) {
  if (env != nullptr) {
    env->DeleteGlobalRef(data->target);
    if (data->context != nullptr) env->DeleteGlobalRef(data->context);
  }
  delete data;
}

// The user context record of a timer or an interrupt: 32-bit words.
struct UserContext {
  std::uint32_t type;
  std::uint32_t handle;
  std::uint32_t value;  // the delay, or the interrupt number
};

// Gives a local reference that the caller deletes, or null for a null context. The handle is
// wrapped in a Handle object of its own.
jobject contextObject(JNIEnv* env, const void* context, const char* class_name, const char* value_field,
                      const char* handle_field) {
  if (context == nullptr) return nullptr;
  const auto* record = static_cast<const UserContext*>(context);
  const jclass context_class = findModuleClass(env, class_name);
  const jclass handle_class = findModuleClass(env, "Handle");
  jobject result = nullptr;
  if (context_class != nullptr && handle_class != nullptr) {
    result = newObject(env, context_class);
    const jobject handle = newObject(env, handle_class);
    if (result != nullptr && handle != nullptr) {
      setIntField(env, result, "ctxType", record->type);
      setIntField(env, result, value_field, record->value);
      setIntField(env, handle, "value_", record->handle);
      const std::string signature = moduleSignature("Handle");
      if (const jfieldID field = findClassField(env, context_class, handle_field, signature.c_str())) {
        env->SetObjectField(result, field, handle);
      }
    }
    if (handle != nullptr) env->DeleteLocalRef(handle);
  }
  if (context_class != nullptr) env->DeleteLocalRef(context_class);
  if (handle_class != nullptr) env->DeleteLocalRef(handle_class);
  return result;
}

// Attached to the virtual machine for the call: the target's method with
// (recorded context, converted context record).
std::uint32_t callJava(CallBackData& data, void* context) {
  JNIEnv* env = nullptr;
  // Only a thread attached here is detached at the end; one that came from Java must stay
  // attached.
  const bool attached_here = data.vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) == JNI_EDETACHED;
  if (attached_here && data.vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
    // The caller's use ends in this function on every path, so the failed attach must end it too.
    endUse(nullptr, &data);
    return kInternal;
  }
  std::uint32_t result = 0;
  if (data.target != nullptr && data.method != nullptr) {
    // Read once, so that the null test and the call see the same converter.
    const ContextConverter converter = data.converter.load();
    const jobject user_context = converter != nullptr ? converter(env, context) : nullptr;
    result = static_cast<std::uint32_t>(env->CallIntMethod(data.target, data.method, data.context, user_context));
    if (env->ExceptionCheck()) {
      // A pending exception would make the JNI calls below invalid, and the call's result means
      // nothing then.
      env->ExceptionClear();
      result = kCallBackRoutineFailed;
    }
    if (user_context != nullptr) env->DeleteLocalRef(user_context);
  }
  // Copied first because endUse may free the record; the detach comes last because deleting the
  // references needs env.
  JavaVM* vm = data.vm;
  endUse(env, &data);
  if (attached_here) vm->DetachCurrentThread();
  return result;
}

}  // namespace

// The static's initializer sets the hook once, before the first record is inserted.
void listCallBackData(CallBackData* data) {
  // From the first record on, the driver's last close frees what it left.
  static const bool kHooked = (BvcustDriver::setCloseHook(&unlistAllCallBackData), true);
  (void)kHooked;
  Registry& all = registry();
  const std::lock_guard lock(all.lock);
  all.listed.insert(data);
}

void unlistAllCallBackData() {
  std::unordered_set<CallBackData*> left;
  {
    Registry& all = registry();
    const std::lock_guard lock(all.lock);
    // Emptied under the lock but ended outside it: endUse takes the same non-recursive lock. A
    // removal running meanwhile finds its record unlisted and does not end the listing's use
    // again.
    std::swap(left, all.listed);
  }
  for (CallBackData* data : left) {
    JNIEnv* env = nullptr;
    JavaVM* vm = data->vm;
    bool attached_here = false;
    if (vm != nullptr && vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) == JNI_EDETACHED) {
      attached_here = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK;
      if (!attached_here) env = nullptr;
    }
    endUse(env, data);
    if (attached_here) vm->DetachCurrentThread();
  }
}

// The argument is only compared as an address until it is found, so one that is no longer listed
// gives null. Counting under the same lock leaves no gap for a removal. Each non-null result needs
// one endUse.
CallBackData* useCallBackData(void* argument) {
  Registry& all = registry();
  const std::lock_guard lock(all.lock);
  const auto found = all.listed.find(static_cast<CallBackData*>(argument));
  if (found == all.listed.end()) return nullptr;
  ++(*found)->uses;
  return *found;
}

// Null also for a callback whose argument is not a listed record.
CallBackData* useCallBackDataOf(std::uint32_t callback) {
  void* argument = nullptr;
  try {
    argument = ThreadMgr::_getInstance().getCallBackArgs(callback);
  } catch (...) {
    return nullptr;
  }
  return useCallBackData(argument);
}

void endUse(JNIEnv* env, CallBackData* data) {
  Registry& all = registry();
  {
    const std::lock_guard lock(all.lock);
    // With a call running, a removal takes uses from 2 to 1 and returns here; the call's own
    // endUse reaches 0 and frees the record.
    if (--data->uses > 0) return;
  }
  freeRecord(env, data);
}

void unlistCallBackData(JNIEnv* env, CallBackData* data) {
  bool was_listed = false;
  {
    Registry& all = registry();
    const std::lock_guard lock(all.lock);
    was_listed = all.listed.erase(data) != 0;
  }
  // Two removals of one callback at once: only the one that unlisted it
  // ends the listing's use, so the record is freed once.
  if (was_listed) endUse(env, data);
}

std::uint32_t callBackTrampoline(void* argument, void* context) {
  if (argument == nullptr) return kBadParam;
  CallBackData* data = useCallBackData(argument);
  // A call that arrives after the removal does nothing and reports success.
  if (data == nullptr) return 0;
  std::uint32_t result = 0;
  // The library's threads run guarded against processor faults; the virtual
  // machine's compiled code faults on purpose and must meet its own handler.
  platform::RunUnguarded([&] { result = callJava(*data, context); });
  return result;
}

// The words 1, 7, 10000 become ctxType 1, an hTimer whose value_ is 7, and delay 10000, which is 1
// ms in units of 100 ns.
jobject timerContextObject(JNIEnv* env, const void* context) {
  return contextObject(env, context, "TimerUserContext", "delay", "hTimer");
}

jobject interruptContextObject(JNIEnv* env, const void* context) {
  return contextObject(env, context, "InterruptUserContext", "irq", "hInterrupt");
}

}  // namespace vemrel::jni
