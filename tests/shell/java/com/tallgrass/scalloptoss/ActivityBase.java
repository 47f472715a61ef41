package com.tallgrass.scalloptoss;

// Test stand-in for the host activity: answers are fixed and differ from every fallback.
public class ActivityBase {
    // The app package's assets: its path (ApplicationInfo.sourceDir), read as a zip archive.
    public static native boolean NativeSetPackagePath(String path);

    public static boolean online = false;
    // The folders a device's activity gives for "ResourcePath" and "WritablePath"; null: no answer.
    public static String resourcePath = null;
    public static String writablePath = null;
    // The ad and app list server ("host:port") and the caches folder; null: no answer, and the
    // fixed "/data/caches".
    public static String adInfoHost = null;
    public static String cachesPath = null;
    // The game's texts for one language (the desktop's strings file); empty: none.
    public static java.util.Map<String, String> strings = new java.util.HashMap<>();

    // Reads a strings file as the desktop does: key, TAB, text a line; \n, \t and \\ escaped in
    // the text; empty lines, lines starting with '#' and lines without a TAB skipped. Null: none.
    public static void loadStrings(String path) throws java.io.IOException {
        strings = new java.util.HashMap<>();
        if (path == null) {
            return;
        }
        String all = new String(java.nio.file.Files.readAllBytes(java.nio.file.Paths.get(path)),
                java.nio.charset.StandardCharsets.UTF_8);
        if (all.startsWith("\uFEFF")) {
            all = all.substring(1);
        }
        for (String line : all.split("\n")) {
            if (line.endsWith("\r")) {
                line = line.substring(0, line.length() - 1);
            }
            int tab = line.indexOf('\t');
            if (line.isEmpty() || line.startsWith("#") || tab < 0) {
                continue;
            }
            StringBuilder text = new StringBuilder();
            for (int i = tab + 1; i < line.length(); ++i) {
                char c = line.charAt(i);
                char next = i + 1 < line.length() ? line.charAt(i + 1) : 0;
                if (c == '\\' && (next == 'n' || next == 't' || next == '\\')) {
                    text.append(next == 'n' ? '\n' : next == 't' ? '\t' : '\\');
                    ++i;
                } else {
                    text.append(c);
                }
            }
            strings.put(line.substring(0, tab), text.toString());
        }
    }

    public static String LocalizedString(String key, int index) {
        Log.add("LocalizedString " + Log.esc(key) + " " + index);
        if (key.equals("nullText")) {
            return null;
        }
        if (key.equals("otter")) {
            return "\u30E9\u30C3\u30B3 \uD83E\uDDA6";  // katakana and U+1F9A6 (a surrogate pair)
        }
        if (key.equals("GameServerHost")) {
            return "10.1.2.3";
        }
        if (key.equals("GameServerPort")) {
            return "";
        }
        if (key.equals("ResourcePath")) {
            return resourcePath;
        }
        if (key.equals("WritablePath")) {
            return writablePath;
        }
        if (adInfoHost != null && (key.equals("AdInfoHost") || key.equals("AppInfoHost"))) {
            return adInfoHost;
        }
        if (adInfoHost != null && key.equals("AdMediationFileName")) {
            return "ad_settings.plist";
        }
        if (strings.containsKey(key)) {
            return strings.get(key);
        }
        return "text:" + key;
    }

    public static boolean IsInternetConnection() {
        Log.add("IsInternetConnection");
        return online;
    }

    public static String GetCachesPath() {
        Log.add("GetCachesPath");
        return cachesPath != null ? cachesPath : "/data/caches";
    }

    public static String GetBuildVersion() {
        Log.add("GetBuildVersion");
        return "3.1.4";
    }

    public static void OpenURL(String url) { Log.add("OpenURL " + Log.esc(url)); }

    public static void PlayBackgroundMusicAsync(String file) {
        Log.add("PlayBackgroundMusicAsync " + Log.esc(file));
    }

    public static void LoadAndPauseBackgroundMusicAsync(String file) {
        Log.add("LoadAndPauseBackgroundMusicAsync " + Log.esc(file));
    }

    public static void SendShareText(String text, String url) {
        Log.add("SendShareText " + Log.esc(text) + " " + Log.esc(url));
    }

    public static void PlayEffectAsync(int loop, String file) {
        Log.add("PlayEffectAsync " + loop + " " + Log.esc(file));
    }

    public static boolean IsInstalledApp(String name) {
        Log.add("IsInstalledApp " + Log.esc(name));
        return name.equals("com.tallgrass.otterrun");
    }

    public static void ShowPostFacebookView() { Log.add("ShowPostFacebookView"); }

    public static void ShowLeaderboard() { Log.add("ShowLeaderboard"); }

    public static void ShowQuitMessageBox() { Log.add("ShowQuitMessageBox"); }

    public static void moreGames(int kind) { Log.add("moreGames " + kind); }

    public static void CopySaveDataToSDCard(String path, String name) {
        Log.add("CopySaveDataToSDCard " + Log.esc(path) + " " + Log.esc(name));
    }

    public static boolean CopySaveDataFromSDCard(String path, String name) {
        Log.add("CopySaveDataFromSDCard " + Log.esc(path) + " " + Log.esc(name));
        return true;
    }

    public static native boolean NativeCallIsBuildAmazonAppStore();

    public static native void NativeCallPlayEffectAsync(String file);

    public static native void NativeCallExit();

    // The host's text input: shown with the edit box's text, limit, mode, flag, placeholder and
    // return key; the player's answer goes back through NativeCallTextInputEnd (null for a
    // cancel).
    public static void ShowTextInput(String text, int maxLength, int inputMode, int inputFlag,
            String placeholder, int returnType) {
        Log.add("ShowTextInput " + Log.esc(text) + " " + maxLength + " " + inputMode + " "
                + inputFlag + " " + Log.esc(placeholder) + " " + returnType);
    }

    public static void HideTextInput() { Log.add("HideTextInput"); }

    public static native void NativeCallTextInputEnd(String text);

    // The engine's sound: told the format when it starts, pulled by the host's audio thread.
    public static void StartAudio(int sampleRate, int channels) {
        Log.add("StartAudio " + sampleRate + " " + channels);
    }

    public static void StopAudio() { Log.add("StopAudio"); }

    public static native int nativeRenderAudio(short[] pcm, int frames);

    public static native void nativePlayEffect(int loop, String file);

    public static native void nativePlayBackgroundMusic(String file);

    public static native void nativeLoadAndPauseBackgroundMusic(String file);
}
