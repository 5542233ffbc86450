// The Java binding's tests: each runs against the driver library in this
// virtual machine (the simulated kernel); the runner prints "N passed, N failed"
// and exits with 1 when one failed. Waits end as soon as their condition holds.
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;

public final class VemrelTestRunner {
  private static final int BAD_PARAM = 0x10060000;
  private static final int TIMER_DELAY = 9765; // 1 ms in the timers' units
  private static final String SVC = "SimKernelSvc";
  private static final int SIM_PORT_WRITES = 3;

  public static void main(String[] args) throws Exception {
    int passed = 0;
    int failed = 0;
    check(Vemrel.BV_openDriver(null), 0, "BV_openDriver");
    for (Method test : VemrelTestRunner.class.getDeclaredMethods()) {
      if (!Modifier.isStatic(test.getModifiers()) || !test.getName().startsWith("test")) continue;
      try {
        test.invoke(null);
        ++passed;
      } catch (java.lang.reflect.InvocationTargetException thrown) {
        ++failed;
        System.out.println("FAILED " + test.getName() + ": " + thrown.getCause());
      } finally {
        Vemrel.BV_initModule("Nuvix8");
      }
    }
    check(Vemrel.BV_closeDriver(), 0, "BV_closeDriver");
    System.out.println(passed + " passed, " + failed + " failed");
    System.exit(failed == 0 ? 0 : 1);
  }

  static void check(long actual, long expected, String what) {
    if (actual != expected) {
      throw new AssertionError(what + ": 0x" + Long.toHexString(actual) + ", expected 0x" + Long.toHexString(expected));
    }
  }

  static void check(boolean condition, String what) {
    if (!condition) throw new AssertionError(what);
  }

  static Nuvix8.Handle callBack(Object target, String method, Object context) {
    Nuvix8.Handle handle = new Nuvix8.Handle();
    check(Vemrel.BV_createCallBack(handle, new Nuvix8.CallBack(target, method), context, 0, (short) 0), 0,
        "BV_createCallBack");
    check(handle.value_ != 0, "a callback handle");
    return handle;
  }

  static Nuvix8.Handle timer(Nuvix8.Handle callBack, int flags) {
    Nuvix8.Handle timer = new Nuvix8.Handle();
    check(Vemrel.BV_createTimer(timer, 10000, callBack, flags), 0, "BV_createTimer");
    return timer;
  }

  static void removeTimerAndCallBack(Nuvix8.Handle timer, Nuvix8.Handle callBack) {
    check(Vemrel.BV_removeTimer(timer), 0, "BV_removeTimer");
    check(Vemrel.BV_removeCallBack(callBack), 0, "BV_removeCallBack");
    check(callBack.value_, 0, "the callback's holder is cleared");
  }

  // ---- Driver, texts, configuration

  static void testTheDriverAnswersItsVersionIntoTheHolder() {
    Nuvix8.Handle version = new Nuvix8.Handle();
    check(Vemrel.BV_getDriverVersion(version), 0, "BV_getDriverVersion");
    check(version.value_, 0x8119, "the kernel's version");
    check(Vemrel.BV_getDriverVersion(null), BAD_PARAM | 0x1000, "null holder");
    // A holder without the field gets nothing, and no exception is left pending.
    check(Vemrel.BV_getDriverVersion(new Object()), 0, "holder without value_");
  }

  static void testErrorStringsMakeTheRoundTripInTheLibrarysCodePage() {
    check(Vemrel.BV_addErrorString(0x10060000, "Falscher Parameter \u00e4\u00f6\u00fc \u20ac", 1), 0, "BV_addErrorString");
    Nuvix8.Text text = new Nuvix8.Text();
    check(Vemrel.BV_getErrorString(0x10062000, text, 1), 0, "BV_getErrorString");
    check("Falscher Parameter \u00e4\u00f6\u00fc \u20ac".equals(text.value_), "the text came back: " + text.value_);
    check(Vemrel.BV_getErrorString(0x10060000, text, 0), 0, "language 0");
    check("BVERROR_BAD_PARAM".equals(text.value_), "the built-in name: " + text.value_);
    check(Vemrel.BV_getErrorString(0x10060000, null, 0), BAD_PARAM | 0x1000, "null holder");
    check(Vemrel.BV_getErrorString(0x10060000, new Nuvix8.Handle(), 0), BAD_PARAM, "holder without a text field");
  }

  static void testTheDriverConfigBufferGoesBackIntoTheArrayEvenAfterAFailure() {
    byte[] data = new byte[16];
    java.util.Arrays.fill(data, (byte) 0x7F);
    int result = Vemrel.BV_getDriverConfig("NoSuchManager", 0x7777, data);
    check(result != 0, "an unknown configuration item fails");
    for (byte value : data) check(value, 0, "the buffer was copied back");
    check(Vemrel.BV_getDriverConfig(SVC, SIM_PORT_WRITES, null), BAD_PARAM | 0x3000, "null array");
    check(Vemrel.BV_setDriverConfig(SVC, SIM_PORT_WRITES, null), BAD_PARAM | 0x3000, "null array");
  }

  // ---- Clocks

  static void testClockHoldersGetTheLowThirtyTwoBitsOfTheClock() {
    // The absolute time is a FILETIME (100 ns since 1601), far above 2^32.
    Nuvix8.Clock clock = new Nuvix8.Clock();
    check(Vemrel.BV_getAbsTime(clock), 0, "BV_getAbsTime");
    long fileTime = System.currentTimeMillis() * 10000L + 116444736000000000L;
    check(clock.value_ >= 0 && clock.value_ <= 0xFFFFFFFFL, "zero-extended 32 bits: " + clock.value_);
    long behind = ((fileTime & 0xFFFFFFFFL) - clock.value_) & 0xFFFFFFFFL;
    long apart = Math.min(behind, 0x100000000L - behind);
    check(apart < 600_000_000L, "the low bits of the time, " + apart + " units apart");
    for (int i = 0; i < 3; ++i) {
      check(Vemrel.BV_getSystemTicks(clock) | Vemrel.BV_getSystemTime(clock) | Vemrel.BV_getMachineTime(clock), 0,
          "the other clocks");
      check(clock.value_ >= 0 && clock.value_ <= 0xFFFFFFFFL, "zero-extended");
    }
    check(Vemrel.BV_getSystemTicks(null), BAD_PARAM | 0x1000, "null holder");
    check(Vemrel.BV_getMachineTime(new Nuvix8.Handle()), BAD_PARAM | 0x1000, "an int holder");
    Nuvix8.Handle frequency = new Nuvix8.Handle();
    check(Vemrel.BV_calibrateMachineTime(frequency, 0), 0, "BV_calibrateMachineTime");
    check(frequency.value_, 10000000, "the machine time's frequency");
  }

  // ---- Shared memory, events

  static void testSharedMemoryIsMadeAndFreedThroughItsHolders() {
    Nuvix8.Handle app = new Nuvix8.Handle();
    Nuvix8.Handle sys = new Nuvix8.Handle();
    check(Vemrel.BV_createSharedMem(app, sys, "JavaBlock", 4096, 0), 0, "BV_createSharedMem");
    check(app.value_ != 0 && sys.value_ != 0, "both addresses");
    Nuvix8.Handle again = new Nuvix8.Handle();
    check(Vemrel.BV_createSharedMem(again, null, "JavaBlock", 4096, 0), 0, "the same block again");
    check(Vemrel.BV_freeSharedMem(again), 0, "free the second view");
    check(again.value_, 0, "the holder is cleared");
    check(Vemrel.BV_freeSharedMem(app), 0, "BV_freeSharedMem");
    check(Vemrel.BV_createSharedMem(null, null, "x", 16, 0), BAD_PARAM | 0x1000, "null holder");
    check(Vemrel.BV_createSharedMem(app, new Object(), "x", 16, 0), BAD_PARAM | 0x2000, "sys holder without field");
    check(Vemrel.BV_freeSharedMem(new Object()), BAD_PARAM | 0x2000, "holder without field");
  }

  static void testEventsAreSetWaitedForAndClosed() {
    Nuvix8.Handle event = new Nuvix8.Handle();
    Nuvix8.Handle state = new Nuvix8.Handle();
    check(Vemrel.BV_createEvent(event, "JavaEvent", 1), 0, "BV_createEvent");
    check(Vemrel.BV_getEventState(event, state), 0, "BV_getEventState");
    check(state.value_, 0, "not signalled");
    check(Vemrel.BV_setEvent(event), 0, "BV_setEvent");
    check(Vemrel.BV_getEventState(event, state), 0, "BV_getEventState");
    check(state.value_, 1, "signalled");
    check(Vemrel.BV_waitForEvent(event, 0, 10_000_000), 0, "the wait of a signalled event");
    check(Vemrel.BV_resetEvent(event), 0, "BV_resetEvent");
    check(Vemrel.BV_waitForEvent(event, 0, 10_000) != 0, "a wait that times out");
    check(Vemrel.BV_pulseEvent(event), 0, "BV_pulseEvent");
    check(Vemrel.BV_closeEvent(event), 0, "BV_closeEvent");
    check(event.value_, 0, "the holder is cleared");
    check(Vemrel.BV_setEvent(null), BAD_PARAM | 0x1000, "null holder");
    check(Vemrel.BV_setEvent(new Object()), BAD_PARAM | 0x2000, "holder without field");
    check(Vemrel.BV_getEventState(event, null), BAD_PARAM | 0x2000, "null state");
    check(Vemrel.BV_getEventState(new Object(), state), BAD_PARAM | 0x1000, "event without field");
  }

  // ---- Ports and resources

  static void testAPortWriteReachesThePortAndItsLog() {
    check(Vemrel.BV_setDriverConfig(SVC, SIM_PORT_WRITES, new byte[4]), 0, "empty the port log");
    check(Vemrel.BV_writeIoPort(0x378, 0xA5, 0x10000), 0, "BV_writeIoPort");
    check(Vemrel.BV_inpb(0x378), 0xA5, "the data latch");
    Nuvix8.Handle value = new Nuvix8.Handle();
    check(Vemrel.BV_readIoPort(0x378, value, 0x10000), 0, "BV_readIoPort");
    check(value.value_, 0xA5, "the value read");
    byte[] log = new byte[4 + 64 * 8];
    check(Vemrel.BV_getDriverConfig(SVC, SIM_PORT_WRITES, log), 0, "the port log");
    check(log[0], 1, "one write");
    check((log[4] & 0xFF) | (log[5] & 0xFF) << 8, 0x378, "its port");
    check(log[8] & 0xFF, 0xA5, "its value");
    // The log is larger than this array: the library writes a buffer of its own size.
    byte[] count = new byte[4];
    check(Vemrel.BV_getDriverConfig(SVC, SIM_PORT_WRITES, count), 0, "the log into a short array");
    check(count[0], 1, "its count");
    check(Vemrel.BV_readIoPort(0x378, null, 0x10000), BAD_PARAM | 0x2000, "null holder");
  }

  static void testResourceAndBusLookUpsCheckTheirObjects() {
    Nuvix8.BVResourceInfo info = new Nuvix8.BVResourceInfo();
    check(Vemrel.BV_getResourceInfo(null, info), BAD_PARAM | 0x1000, "null name");
    check(Vemrel.BV_getResourceInfo("dev", new Object()), BAD_PARAM | 0x2000, "not a BVResourceInfo");
    check(Vemrel.BV_getResourceInfo("dev", null), BAD_PARAM | 0x2000, "null info");
    check(Vemrel.BV_getResourceInfo("dev", info), 0x101f0000, "no such device");
    Vemrel.BV_initModule("Other");
    check(Vemrel.BV_getResourceInfo("dev", info), 0x10081000, "the classes under another module");
    Vemrel.BV_initModule("Nuvix8");
    Nuvix8.PciConfig pci = new Nuvix8.PciConfig();
    check(Vemrel.BV_getBusData(null, 0, 0, 0), BAD_PARAM | 0x1000, "null object");
    check(Vemrel.BV_getBusData(pci, 0, 0, 0), 0x14010000, "no slot bus");
    check(Vemrel.BV_setBusData(new Object(), 0, 0, 0), BAD_PARAM | 0x1000, "no pDeviceSpecific");
    check(Vemrel.BV_setBusData(pci, 0, 0, 0), 0x14010000, "no slot bus");
  }

  // ---- Callbacks and timers

  static final class TimerTarget {
    final AtomicInteger calls = new AtomicInteger();
    final long[] times = new long[4096];
    final AtomicReference<String> wrong = new AtomicReference<>();
    volatile int timer;

    public int onTimer(Object recorded, Object context) {
      int call = calls.getAndIncrement();
      if (call < times.length) times[call] = System.nanoTime();
      if (!"recorded".equals(recorded)) wrong.compareAndSet(null, "recorded context " + recorded);
      if (!(context instanceof Nuvix8.TimerUserContext)) {
        wrong.compareAndSet(null, "user context " + context);
        return 0;
      }
      Nuvix8.TimerUserContext user = (Nuvix8.TimerUserContext) context;
      if (user.delay != TIMER_DELAY) wrong.compareAndSet(null, "delay " + user.delay);
      if (user.hTimer == null || (timer != 0 && user.hTimer.value_ != timer)) wrong.compareAndSet(null, "timer handle");
      return 0;
    }

    // The most calls within any 100 ms so far.
    int bestHundredMilliseconds() {
      int count = Math.min(calls.get(), times.length);
      int best = 0;
      for (int first = 0, last = 0; last < count; ++last) {
        while (times[last] - times[first] > 100_000_000L) ++first;
        best = Math.max(best, last - first + 1);
      }
      return best;
    }
  }

  static void testATimerCallsItsJavaMethodEveryMillisecondWithItsContext() throws Exception {
    TimerTarget target = new TimerTarget();
    Nuvix8.Handle callBack = callBack(target, "onTimer", "recorded");
    Nuvix8.Handle timer = timer(callBack, 0);
    target.timer = timer.value_;
    long limit = System.nanoTime() + TimeUnit.SECONDS.toNanos(10);
    while (target.bestHundredMilliseconds() < 50 && System.nanoTime() < limit) Thread.sleep(20);
    removeTimerAndCallBack(timer, callBack);
    check(target.wrong.get() == null, "the context: " + target.wrong.get());
    check(target.bestHundredMilliseconds() >= 50, "calls in 100 ms: " + target.bestHundredMilliseconds());
  }

  static void testATimerStateAndControlsWorkThroughTheHolder() {
    TimerTarget target = new TimerTarget();
    Nuvix8.Handle callBack = callBack(target, "onTimer", "recorded");
    Nuvix8.Handle timer = timer(callBack, 2);
    Nuvix8.CallState state = new Nuvix8.CallState();
    check(Vemrel.BV_getTimerState(timer, state), 0, "BV_getTimerState");
    check(state.performed >= 0 && state.requested >= state.performed, "its counts");
    check(Vemrel.BV_getTimerState(null, state), BAD_PARAM | 0x1000, "null holder");
    check(Vemrel.BV_getTimerState(timer, null), BAD_PARAM | 0x2000, "null state");
    check(Vemrel.BV_disableTimer(new Object()), BAD_PARAM | 0x1000, "holder without field");
    check(Vemrel.BV_createTimer(null, 10000, callBack, 0), BAD_PARAM | 0x1000, "null holder");
    check(Vemrel.BV_createTimer(new Nuvix8.Handle(), 10000, null, 0), BAD_PARAM | 0x3000, "null callback");
    check(Vemrel.BV_removeTimer(timer), 0, "BV_removeTimer");
    check(Vemrel.BV_getCallState(callBack, state), 0, "BV_getCallState");
    check(Vemrel.BV_getCallState(callBack, null), BAD_PARAM | 0x2100, "null state");
    check(Vemrel.BV_getCallState(null, state), BAD_PARAM | 0x1100, "null holder");
    check(Vemrel.BV_removeCallBack(callBack), 0, "BV_removeCallBack");
  }

  static final class Target {
    public int add(Object recorded, Object given) {
      return ((Integer) recorded) + ((Integer) given);
    }

    public int fail(Object recorded, Object given) {
      throw new IllegalStateException("thrown by the callback");
    }
  }

  static void testExecCallBackCallsTheTargetInTheCallersThread() {
    Nuvix8.Handle callBack = callBack(new Target(), "add", 40);
    check(Vemrel.BV_execCallBack(callBack, 2, 0), 42, "the method's result");
    check(Vemrel.BV_removeCallBack(callBack), 0, "BV_removeCallBack");
    check(Vemrel.BV_execCallBack(new Nuvix8.Handle(12345), 2, 0), BAD_PARAM | 0x1300, "not the binding's callback");
    check(Vemrel.BV_execCallBack(null, 2, 0), BAD_PARAM | 0x1100, "null holder");
    check(Vemrel.BV_execCallBack(new Object(), 2, 0), BAD_PARAM | 0x1200, "holder without field");
  }

  static void testCreateCallBackNamesWhatIsMissing() {
    Target target = new Target();
    Object[][] cases = {
        {null, new Nuvix8.CallBack(target, "add"), BAD_PARAM | 0x1100},
        {new Object(), new Nuvix8.CallBack(target, "add"), BAD_PARAM | 0x1200},
        {new Nuvix8.Handle(), null, BAD_PARAM | 0x2100},
        {new Nuvix8.Handle(), new Object(), BAD_PARAM | 0x2300},
        {new Nuvix8.Handle(), new Nuvix8.CallBack(null, "add"), BAD_PARAM | 0x2500},
        {new Nuvix8.Handle(), new Nuvix8.CallBack(target, null), BAD_PARAM | 0x2600},
        {new Nuvix8.Handle(), new Nuvix8.CallBack(target, "noSuchMethod"), BAD_PARAM | 0x2800},
    };
    for (Object[] entry : cases) {
      check(Vemrel.BV_createCallBack(entry[0], entry[1], null, 0, (short) 0), (Integer) entry[2], "case " + entry[2]);
    }
    check(Vemrel.BV_removeCallBack(null), BAD_PARAM | 0x1100, "null holder");
  }

  static void testRemoveCallBackZeroesTheHolderEvenWhenTheRemovalFails() {
    Nuvix8.Handle unknown = new Nuvix8.Handle(12345);
    check(Vemrel.BV_removeCallBack(unknown) != 0, "the removal fails");
    check(unknown.value_, 0, "the holder is cleared");
  }

  static final class BlockingTarget {
    final CountDownLatch entered = new CountDownLatch(1);
    final CountDownLatch release = new CountDownLatch(1);
    final CountDownLatch finished = new CountDownLatch(1);
    volatile Object seen;

    public int onTimer(Object recorded, Object context) throws InterruptedException {
      entered.countDown();
      release.await(30, TimeUnit.SECONDS);
      seen = recorded;
      finished.countDown();
      return 0;
    }
  }

  // The callback's record outlives its removal while the routine still runs.
  static void testRemovingACallBackWhileItsRoutineRunsLetsTheRoutineFinish() throws Exception {
    BlockingTarget target = new BlockingTarget();
    Nuvix8.Handle callBack = callBack(target, "onTimer", "recorded");
    Nuvix8.Handle timer = timer(callBack, 2);
    check(target.entered.await(30, TimeUnit.SECONDS), "the routine runs");
    removeTimerAndCallBack(timer, callBack);
    target.release.countDown();
    check(target.finished.await(30, TimeUnit.SECONDS), "the routine ends");
    check("recorded".equals(target.seen), "its context stayed");
    // The library still serves new callbacks.
    Nuvix8.Handle next = callBack(new Target(), "add", 1);
    check(Vemrel.BV_execCallBack(next, 1, 0), 2, "a new callback");
    check(Vemrel.BV_removeCallBack(next), 0, "BV_removeCallBack");
  }

  static final class ThrowingTarget {
    final AtomicInteger calls = new AtomicInteger();

    public int onTimer(Object recorded, Object context) {
      calls.incrementAndGet();
      throw new IllegalStateException("thrown by the callback");
    }
  }

  // A throwing Java method leaves no exception behind: its thread goes on serving.
  static void testAThrowingCallBackKeepsItsThreadServing() throws Exception {
    ThrowingTarget target = new ThrowingTarget();
    Nuvix8.Handle callBack = callBack(target, "onTimer", null);
    Nuvix8.Handle timer = timer(callBack, 0);
    long limit = System.nanoTime() + TimeUnit.SECONDS.toNanos(10);
    while (target.calls.get() < 3 && System.nanoTime() < limit) Thread.sleep(5);
    removeTimerAndCallBack(timer, callBack);
    check(target.calls.get() >= 3, "calls after the first exception: " + target.calls.get());
  }

  static final class ContextTarget {
    final CountDownLatch called = new CountDownLatch(1);
    final AtomicReference<Object> context = new AtomicReference<>("unset");

    public int onTimer(Object recorded, Object user) {
      context.set(user);
      called.countDown();
      return 0;
    }
  }

  // Without the context classes under the module, the method still runs, with null.
  static void testATimerCallBackWithoutItsContextClassesGetsNull() throws Exception {
    Vemrel.BV_initModule("Other");
    ContextTarget target = new ContextTarget();
    Nuvix8.Handle callBack = callBack(target, "onTimer", null);
    Nuvix8.Handle timer = timer(callBack, 2);
    check(target.called.await(30, TimeUnit.SECONDS), "the method runs");
    removeTimerAndCallBack(timer, callBack);
    check(target.context.get() == null, "a null user context: " + target.context.get());
  }

  static final class FaultingTarget {
    final CountDownLatch done = new CountDownLatch(1);
    volatile int nullPointers;

    static int lengthOf(String text) {
      return text.length();
    }

    // Hot enough to be compiled: compiled code meets a null by a fault that
    // the virtual machine turns into a NullPointerException.
    public int onTimer(Object recorded, Object context) {
      int caught = 0;
      for (int i = 0; i < 200_000; ++i) {
        try {
          lengthOf((i & 1023) == 0 ? null : "x");
        } catch (NullPointerException expected) {
          ++caught;
        }
      }
      nullPointers = caught;
      done.countDown();
      return 0;
    }
  }

  // The virtual machine's own faults in a callback thread stay the machine's.
  static void testJavaCodeInACallBackMayFaultAsTheVirtualMachineIntends() throws Exception {
    FaultingTarget target = new FaultingTarget();
    Nuvix8.Handle callBack = callBack(target, "onTimer", null);
    Nuvix8.Handle timer = timer(callBack, 2);
    check(target.done.await(60, TimeUnit.SECONDS), "the method ends");
    removeTimerAndCallBack(timer, callBack);
    check(target.nullPointers, 196, "the null pointers caught");
  }

  // ---- Interrupts: this library's driver has no interrupt manager

  static final int NO_INTERRUPT_MANAGER = 0x10160020;

  static void testInterruptNativesCheckTheirArgumentsBeforeTheManager() {
    Nuvix8.Handle callBack = callBack(new Target(), "add", 1);
    Nuvix8.Handle interrupt = new Nuvix8.Handle();
    check(JniOnly.createInterrupt(null, 5, callBack, 0), BAD_PARAM | 0x1000, "null holder");
    check(JniOnly.createInterrupt(interrupt, 5, null, 0), BAD_PARAM | 0x3000, "null callback holder");
    check(JniOnly.createInterrupt(new Object(), 5, callBack, 0), BAD_PARAM | 0x1000, "holder without field");
    check(JniOnly.createInterrupt(interrupt, 5, new Object(), 0), BAD_PARAM | 0x3000, "callback without field");
    check(JniOnly.createInterrupt(interrupt, 256, callBack, 0), BAD_PARAM | 0x2000, "irq 256");
    check(JniOnly.createInterrupt(interrupt, 5, callBack, 0), NO_INTERRUPT_MANAGER, "a valid interrupt");
    check(interrupt.value_, 0, "no handle");
    check(Vemrel.BV_removeCallBack(callBack), 0, "BV_removeCallBack");

    Nuvix8.Handle some = new Nuvix8.Handle(7);
    Object[][] holders = {{null, BAD_PARAM | 0x1000}, {new Object(), BAD_PARAM | 0x1000},
        {new Nuvix8.Handle(0), BAD_PARAM | 0x1000}, {some, NO_INTERRUPT_MANAGER}};
    for (Object[] entry : holders) {
      int expected = (Integer) entry[1];
      check(JniOnly.removeInterrupt(entry[0]), expected, "removeInterrupt " + entry[0]);
      check(JniOnly.disableInterrupt(entry[0]), expected, "disableInterrupt " + entry[0]);
      check(JniOnly.enableInterrupt(entry[0]), expected, "enableInterrupt " + entry[0]);
      check(JniOnly.simulateInterrupt(entry[0]), expected, "simulateInterrupt " + entry[0]);
      check(JniOnly.getInterruptState(entry[0], new Nuvix8.CallState()), expected, "getInterruptState " + entry[0]);
    }
    check(JniOnly.getInterruptState(some, null), BAD_PARAM | 0x2000, "null state");
    check(JniOnly.getInterruptState(null, null), BAD_PARAM | 0x1000, "null holder before null state");
  }

  static Nuvix8.BVResourceInfoEx deviceInfo(Nuvix8.BVInterruptResourceItem[] items) {
    Nuvix8.BVResourceInfoEx info = new Nuvix8.BVResourceInfoEx();
    info.busType = 5;
    info.itemCount = 1;
    info.interrupt = items;
    return info;
  }

  static void testCreateDeviceInterruptNamesWhatIsMissing() {
    Nuvix8.Handle callBack = callBack(new Target(), "add", 1);
    Nuvix8.Handle handle = new Nuvix8.Handle();
    Nuvix8.BVResourceInfoEx info = deviceInfo(new Nuvix8.BVInterruptResourceItem[] {new Nuvix8.BVInterruptResourceItem()});
    Object[][] cases = {
        {null, info, callBack, BAD_PARAM | 0x1000},
        {handle, null, callBack, BAD_PARAM | 0x2000},
        {handle, info, null, BAD_PARAM | 0x3000},
        {new Object(), info, callBack, BAD_PARAM | 0x1000},
        {handle, info, new Object(), BAD_PARAM | 0x3000},
        {handle, new Object(), callBack, BAD_PARAM | 0x2000},
        {handle, deviceInfo(null), callBack, 0x10084000},
        {handle, deviceInfo(new Nuvix8.BVInterruptResourceItem[0]), callBack, 0x10084000},
        {handle, info, callBack, NO_INTERRUPT_MANAGER},
    };
    for (Object[] entry : cases) {
      check(JniOnly.createDeviceInterrupt(entry[0], entry[1], entry[2], 0), (Integer) entry[3], "case " + entry[3]);
    }
    Vemrel.BV_initModule("Other");
    check(JniOnly.createDeviceInterrupt(handle, info, callBack, 0), 0x10081000, "the classes under another module");
    Vemrel.BV_initModule("Nuvix8");
    check(handle.value_, 0, "no handle");
    check(Vemrel.BV_removeCallBack(callBack), 0, "BV_removeCallBack");
  }

  // The library exports the interrupt and port functions under their own names.
  static void testInterruptAndPortFunctionsAreReachedByName() {
    Object[][] interrupts = {
        {"BV_createInterrupt", 0L, 256, 5, BAD_PARAM | 0x2000},
        {"BV_createInterrupt", 0L, 5, 5, NO_INTERRUPT_MANAGER},
        {"BV_createDeviceInterrupt", 0L, 0, 5, NO_INTERRUPT_MANAGER},
        {"BV_removeInterrupt", 3L, 0, 0, NO_INTERRUPT_MANAGER},
        {"BV_disableInterrupt", 3L, 0, 0, NO_INTERRUPT_MANAGER},
        {"BV_enableInterrupt", 0L, 0, 0, BAD_PARAM | 0x1000},
        {"BV_simulateInterrupt", 3L, 0, 0, NO_INTERRUPT_MANAGER},
        {"BV_getInterruptState", 3L, 0, 0, BAD_PARAM | 0x2000},
        {"BV_getInterruptState", 3L, 1, 0, NO_INTERRUPT_MANAGER},
    };
    // A kernel port handle lies above the application range; no port is open in the kernel.
    final long kernelPort = 0xFFFFF00000001000L;
    final int invalidHandle = 0x10110000;
    Object[][] ports = {
        {"BV_closePort", 0L, 0, 0, BAD_PARAM | 0x1000},
        {"BV_closePort", kernelPort, 0, 0, invalidHandle},
        {"BV_getPortState", kernelPort, 1, 0, invalidHandle},
        {"BV_setPortState", kernelPort, 0, 0, BAD_PARAM | 0x2000},
        {"BV_recvPort", kernelPort, 0, 1, BAD_PARAM | 0x4000},
        {"BV_recvPort", kernelPort, 4, 1, invalidHandle},
        {"BV_xmitPort", kernelPort, 0, 1, invalidHandle},
        {"BV_installPortHandler", kernelPort, 0x0506, 0, invalidHandle},
        {"BV_installPortHandler", kernelPort, 0x0507, 0, BAD_PARAM | 0x3000},
        {"BV_removePortHandler", kernelPort, 0x0506, 0, invalidHandle},
        {"BV_execPortCommand", kernelPort, 0, 0, BAD_PARAM | 0x2000},
        {"BV_execPortCommand", kernelPort, 2, 0, invalidHandle},
    };
    for (Object[][] table : new Object[][][] {interrupts, ports}) {
      for (Object[] entry : table) {
        check(JniOnly.callByName((String) entry[0], (Long) entry[1], (Integer) entry[2], (Integer) entry[3]),
            (Integer) entry[4], entry[0] + " " + entry[2]);
      }
    }
  }

  static void testThreadPriorityNativesCheckTheirHolder() {
    check(Vemrel.BV_getThreadPrio(null), BAD_PARAM | 0x1000, "null holder");
    check(Vemrel.BV_postMessage(null, 1, 2, 3), BAD_PARAM | 0x1000, "null window holder");
  }
}
