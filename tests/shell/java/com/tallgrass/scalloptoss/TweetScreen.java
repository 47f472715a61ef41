package com.tallgrass.scalloptoss;

public class TweetScreen {
    public static native void NativeCallSendTweetEnd();
}
