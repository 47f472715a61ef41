package com.tallgrass.scalloptoss.bare;

// A host that lacks, misdeclares or breaks its methods: every call must take the fallback.
public class ActivityBase {
    // Wrong return type: the lookup by signature fails.
    public static int IsInternetConnection() { return 0; }

    // Throws: the exception is cleared and the output left alone.
    public static String LocalizedString(String key, int index) {
        throw new IllegalStateException("no strings");
    }

    // Not static: the static lookup fails.
    public String GetCachesPath() { return "/never"; }

    public static boolean CopySaveDataFromSDCard(String path, String name) {
        throw new RuntimeException("no card");
    }
}
