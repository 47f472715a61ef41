/*
 * Converts text between UTF-8 and UTF-16 and carries it across JNI as UTF-16 units. Each direction
 * first decodes its input to a code point, which an Append helper then encodes for the other side.
 * Malformed input does not stop a conversion: a replacement character goes out and reading
 * continues. The JNI functions wrap these converters and add the null and exception handling.
 */
#include "shell/JniStrings.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // Surrogate pair: U+1F600 less 0x10000 is 0xF600, whose top bits 0x3D give 0xD83D and
        // whose low ten bits 0x200 give 0xDE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    // Enough for the whole result: a sequence never yields more units than it has bytes (four
    // bytes give two units).
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // Length stays 0 for a byte that cannot start a sequence: a stray continuation byte, 0xC0,
        // 0xC1, or anything above 0xF4.
        int length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            minimum = 0x10000;
        }
        std::size_t j = i + 1;
        bool ok = length > 0;
        for (int k = 1; ok && k < length; ++k, ++j) {
            if (j >= n || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below its minimum
        // 0x800, ED A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000.
        if (ok && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
            ok = false;
        }
        if (ok) {
            AppendUtf16(out, cp);
            i = j;
        } else {
            // Skip the lead byte and the continuation bytes that followed it.
            out += static_cast<char16_t>(kReplacement);
            // j rests on the first byte that did not fit, so that byte is decoded afresh: E2 82 41
            // gives U+FFFD and then "A".
            i = (j > i + 1) ? j : i + 1;
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Inverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra increment below then steps over the low half.
            const char32_t cp =
                0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

jstring ToJavaString(JNIEnv* env, const std::string& text) {
    const std::u16string units = Utf8ToUtf16(text);
    static_assert(sizeof(jchar) == sizeof(char16_t), "jchar is UTF-16");
    // The length is passed explicitly, so NUL characters inside the text survive.
    jstring value = env->NewString(reinterpret_cast<const jchar*>(units.data()),
                                   static_cast<jsize>(units.size()));
    // A pending exception would make most later JNI calls on this thread illegal.
    if (value == nullptr && env->ExceptionCheck()) {
        env->ExceptionClear();
    }
    return value;
}

bool FromJavaString(JNIEnv* env, jstring value, std::string& text) {
    if (value == nullptr) {
        return false;
    }
    const jsize length = env->GetStringLength(value);
    // GetStringRegion adds no terminator, so the buffer is sized to the exact unit count
    // beforehand.
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    if (length > 0) {
        env->GetStringRegion(value, 0, length, reinterpret_cast<jchar*>(units.data()));
    }
    text = Utf16ToUtf8(units);
    return true;
}
