// The natives that the driver library exports only under their Jni_ names,
// bound to this class by the test library vemrel_jni_only.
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
}
