// The natives that the driver library exports only under their Jni_ names,
// bound to this class by the test library vemrel_jni_only, and a way to the
// library's interrupt and port functions by their exported names.
final class JniOnly {
  static {
    System.loadLibrary("vemrel");
    System.loadLibrary("vemrel_jni_only");
  }

  private JniOnly() {}

  static native int createInterrupt(Object interrupt, int irq, Object callBack, int flags);

  static native int removeInterrupt(Object interrupt);

  static native int disableInterrupt(Object interrupt);

  static native int enableInterrupt(Object interrupt);

  static native int simulateInterrupt(Object interrupt);

  static native int getInterruptState(Object interrupt, Object state);

  static native int createDeviceInterrupt(Object interrupt, Object info, Object callBack, int flags);

  // The library's interrupt or port function of that name, looked up by it,
  // with a handle and two numbers; -1 for a name it does not export.
  static native int callByName(String name, long handle, int a, int b);
}
