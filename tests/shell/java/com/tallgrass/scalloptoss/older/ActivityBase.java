package com.tallgrass.scalloptoss.older;

import com.tallgrass.scalloptoss.Log;

// A host built before the text input took a placeholder and a return key: it still gets asked.
public class ActivityBase {
    public static void ShowTextInput(String text, int maxLength, int inputMode, int inputFlag) {
        Log.lines = Log.lines + "older ShowTextInput " + text + " " + maxLength + " " + inputMode
                + " " + inputFlag + "\n";
    }
}
