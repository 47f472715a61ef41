package com.tallgrass.scalloptoss;

public class AdActivity {
    public static void SelectViewAd(String network) { Log.add("SelectViewAd " + Log.esc(network)); }

    public static void showAdBanner() { Log.add("showAdBanner"); }

    public static void hideAdBanner() { Log.add("hideAdBanner"); }

    public static void ShowMyAppWebView() { Log.add("ShowMyAppWebView"); }

    public static int MakeIconAdView(int x, int y, int a, int b, int c, boolean flag) {
        Log.add("MakeIconAdView " + x + " " + y + " " + a + " " + b + " " + c + " " + flag);
        return 42;
    }

    public static void ShowHideIconAdView(int id, boolean show) {
        Log.add("ShowHideIconAdView " + id + " " + show);
    }

    public static void DestroyIconAdView(int id) { Log.add("DestroyIconAdView " + id); }

    public static native void NativeCallRotateAd();

    public static native boolean NativeCallIsEnableGameFeat();
}
