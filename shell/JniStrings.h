#pragma once

#include <jni.h>

#include <string>

// Text conversion between the game's UTF-8 and Java strings. Goes through UTF-16 (NewString /
// GetStringRegion) rather than the JNI "UTF" calls, which speak modified UTF-8 and mangle
// characters above the BMP and NUL bytes.

// Invalid UTF-8 (bad or overlong sequences, surrogates, values above U+10FFFF, cut-off sequences)
// becomes U+FFFD, one per offending byte sequence.
std::u16string Utf8ToUtf16(const std::string& text);
// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

// A new local reference, or null when the JVM cannot allocate it (its exception is cleared).
jstring ToJavaString(JNIEnv* env, const std::string& text);
// UTF-8 of a Java string; false for a null string (text is then left alone).
bool FromJavaString(JNIEnv* env, jstring value, std::string& text);
