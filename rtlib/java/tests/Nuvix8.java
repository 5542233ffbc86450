// The module class of the Java binding's tests: the classes the binding
// looks up as Nuvix8$<name>, the holders and the callback descriptor.
public final class Nuvix8 {
  private Nuvix8() {}

  /** A handle or any int value. */
  public static final class Handle {
    public int value_;

    public Handle() {}

    public Handle(int value) {
      value_ = value;
    }
  }

  /** A clock value: its low 32 bits. */
  public static final class Clock {
    public long value_;
  }

  /** An error text. */
  public static final class Text {
    public String value_;
  }

  /** What a callback calls: object_'s int method named method_(Object, Object). */
  public static final class CallBack {
    public Object object_;
    public String method_;

    public CallBack() {}

    public CallBack(Object object, String method) {
      object_ = object;
      method_ = method;
    }
  }

  /** The four words of a callback's or a timer's state. */
  public static final class CallState {
    public int requested;
    public int performed;
    public int state;
    public int error;
  }

  public static final class TimerUserContext {
    public int ctxType;
    public int delay;
    public Handle hTimer;
  }

  public static final class InterruptUserContext {
    public int ctxType;
    public int irq;
    public Handle hInterrupt;
  }

  public static final class BVResourceItem {
    public int flags;
    public int data0;
    public int data1;
    public int data2;
  }

  public static final class BVResourceInfo {
    public int busType;
    public int busNumber;
    public int version;
    public int itemCount;
    public BVResourceItem[] pItems;
  }

  public static final class BVInterruptResourceItem {
    public int flags;
    public int level;
    public int vector;
    public int affinity;
  }

  public static final class BVResourceInfoEx {
    public int busType;
    public int busNumber;
    public int version;
    public int itemCount;
    public BVInterruptResourceItem[] interrupt;
  }

  /** A slot's configuration data. */
  public static final class PciConfig {
    public short vendorID;
    public short deviceID;
    public short command;
    public short status;
    public byte revisionID;
    public byte progIf;
    public byte subClass;
    public byte baseClass;
    public byte cacheLineSize;
    public byte latencyTimer;
    public byte headerType;
    public byte BIST;
    public int[] baseAddresses = new int[6];
    public int CIS;
    public short subVendorID;
    public short subSystemID;
    public int baseROMAddress;
    public int pReserved1;
    public int pReserved2;
    public byte interruptLine;
    public byte interruptPin;
    public byte minimumGrant;
    public byte maximumLatency;
    public byte[] pDeviceSpecific = new byte[192];
  }
}
