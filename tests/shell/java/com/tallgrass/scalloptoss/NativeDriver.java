package com.tallgrass.scalloptoss;

// Calls the library's native methods from Java, the way the host does, and reports the answers.
public final class NativeDriver {
    public static String callAll() {
        StringBuilder b = new StringBuilder();
        b.append("amazon=").append(ActivityBase.NativeCallIsBuildAmazonAppStore());
        b.append(" gamefeat=").append(AdActivity.NativeCallIsEnableGameFeat());
        ActivityBase.NativeCallPlayEffectAsync("se07.ogg");
        AdActivity.NativeCallRotateAd();
        TweetScreen.NativeCallSendTweetEnd();
        GameRenderer.nativeInit(720, 1280);
        GameRenderer.nativeInit(1080, 1920);
        GameRenderer.nativeRender();
        GameRenderer.nativeOnPause();
        GameRenderer.nativeOnResume();
        GameRenderer.nativeTouchesBegin(3, 10.5f, 20.25f);
        GameRenderer.nativeTouchesMove(new int[] {3, 4}, new float[] {11f, 30f},
                                       new float[] {21f, 40f, 99f});
        GameRenderer.nativeTouchesEnd(3, 12f, 22f);
        GameRenderer.nativeTouchesCancel(null, null, null);
        b.append(" back=").append(GameRenderer.nativeKeyDown(4));
        b.append(" menu=").append(GameRenderer.nativeKeyDown(82));
        ActivityBase.NativeCallTextInputEnd("\u30E9\u30C3\u30B3 \uD83E\uDDA6");
        ActivityBase.NativeCallTextInputEnd(null);
        ActivityBase.NativeCallExit();
        return b.toString();
    }

    public static void load(String path) { System.load(path); }

    // The frames the last pullAudio got from the library.
    public static int pulledFrames = 0;

    // What a host's audio thread does: pulls the next frames of the mix into a buffer of its own,
    // on a thread of its own.
    public static short[] pullAudio(int frames) throws InterruptedException {
        short[][] pcm = new short[1][];
        Thread audio = new Thread(() -> {
            pcm[0] = new short[frames * 2];
            pulledFrames = ActivityBase.nativeRenderAudio(pcm[0], frames);
        });
        audio.start();
        audio.join();
        return pcm[0];
    }

    // The host hands its effect request to the engine, then the GL thread draws a frame.
    public static void playEffectThenFrame(String file) {
        ActivityBase.nativePlayEffect(0, file);
        GameRenderer.nativeRender();
    }

    // What the host's GL thread does when its surface is created: the renderer start entry, then
    // a frame entry per frame.
    public static void startRenderer(int width, int height, int frames) {
        GameRenderer.nativeInit(width, height);
        for (int i = 0; i < frames; ++i) {
            GameRenderer.nativeRender();
        }
    }
}
