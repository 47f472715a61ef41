package com.tallgrass.scalloptoss.loaded;

// Stands for the activity that loads the library: its native method runs with this class's loader,
// as JNI_OnLoad runs with the loader of the class that called System.loadLibrary.
public final class Boot {
    public static native void nativeBoot();

    public static void boot() { nativeBoot(); }
}
