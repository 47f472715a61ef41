package com.tallgrass.scalloptoss;

// What the test hosts were called with, one line per call. Texts are written with every character
// outside ASCII as \\uXXXX (UTF-16 units), so the native side checks them without its own decoder.
public final class Log {
    public static String lines = "";

    static synchronized void add(String line) {
        lines = lines + line + "\n";
    }

    static String esc(String s) {
        if (s == null) {
            return "null";
        }
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c < 0x80) {
                b.append(c);
            } else {
                b.append(String.format("\\u%04X", (int) c));
            }
        }
        return b.toString();
    }
}
