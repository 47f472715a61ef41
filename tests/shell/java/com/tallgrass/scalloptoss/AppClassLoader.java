package com.tallgrass.scalloptoss;

import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;

// Loads classes from a folder that is not on the class path, through a loader of their own (the
// app's loader on a device), and keeps the loader alive.
public final class AppClassLoader {
    private static URLClassLoader loader;

    public static Class<?> load(String folder, String name) throws Exception {
        loader = new URLClassLoader(new URL[] {new File(folder).toURI().toURL()}, null);
        return Class.forName(name, true, loader);
    }
}
