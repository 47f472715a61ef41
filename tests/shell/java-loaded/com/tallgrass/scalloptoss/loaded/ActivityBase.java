package com.tallgrass.scalloptoss.loaded;

// A host class that only the app's own class loader can see, as on a device.
public final class ActivityBase {
    public static String GetBuildVersion() { return "loaded " + Thread.currentThread().getName(); }
}
