// The driver library's API for Java: each native calls the BV_ function of its name.
public final class Vemrel {
  static {
    System.loadLibrary("vemrel");
  }

  private Vemrel() {}

  public static native void BV_initModule(String module);

  public static native int BV_startKernel();

  public static native int BV_stopKernel();

  public static native int BV_resetKernel(int flags);

  public static native int BV_openDriver(String customer);

  public static native int BV_closeDriver();

  public static native int BV_getDriverVersion(Object version);

  public static native int BV_getErrorString(int error, Object text, int language);

  public static native int BV_addErrorString(int error, String name, int language);

  public static native int BV_getDriverConfig(String manager, int type, byte[] data);

  public static native int BV_setDriverConfig(String manager, int type, byte[] data);

  public static native int BV_logMessage(int level, String text);

  public static native int BV_calibrateMachineTime(Object frequency, int flags);

  public static native int BV_getSystemTicks(Object clock);

  public static native int BV_getSystemTime(Object clock);

  public static native int BV_getMachineTime(Object clock);

  public static native int BV_getAbsTime(Object clock);

  public static native int BV_setThreadPrio(int prio);

  public static native int BV_getThreadPrio(Object prio);

  public static native int BV_createSharedMem(Object app, Object sys, String name, int size, int flags);

  public static native int BV_freeSharedMem(Object app);

  public static native int BV_createEvent(Object event, String name, int flags);

  public static native int BV_setEvent(Object event);

  public static native int BV_resetEvent(Object event);

  public static native int BV_pulseEvent(Object event);

  public static native int BV_closeEvent(Object event);

  public static native int BV_waitForEvent(Object event, int flags, int timeOut);

  public static native int BV_getEventState(Object event, Object state);

  public static native int BV_postMessage(Object window, int msg, int wP, int lP);

  public static native int BV_createCallBack(Object callBack, Object descriptor, Object context, int flags, short prio);

  public static native int BV_removeCallBack(Object callBack);

  public static native int BV_execCallBack(Object callBack, Object context, int flags);

  public static native int BV_getCallState(Object callBack, Object state);

  public static native int BV_enableIoRange(int base, int count, int flags);

  public static native int BV_readIoPort(int port, Object value, int flags);

  public static native int BV_writeIoPort(int port, int value, int flags);

  public static native int BV_inpb(int port);

  public static native int BV_inpw(int port);

  public static native int BV_inpd(int port);

  public static native int BV_outpb(int port, int value);

  public static native int BV_outpw(int port, int value);

  public static native int BV_outpd(int port, int value);

  public static native int BV_getBusData(Object pci, int bus, int slot, int flags);

  public static native int BV_setBusData(Object pci, int bus, int slot, int flags);

  public static native int BV_getResourceInfo(String name, Object info);

  public static native int BV_createTimer(Object timer, int delay, Object callBack, int flags);

  public static native int BV_removeTimer(Object timer);

  public static native int BV_startTimer(Object timer, int flags, int delay);

  public static native int BV_stopTimer(Object timer);

  public static native int BV_disableTimer(Object timer);

  public static native int BV_enableTimer(Object timer);

  public static native int BV_cancelTimer(Object timer);

  public static native int BV_getTimerState(Object timer, Object state);
}
