/*
 * Turns settings into the texts kept in the save store and back, with one key byte for a whole
 * value. The writing side XORs bytes and spells them as hexadecimal; both reading functions go
 * through DecodePairs, which undoes the two steps together. The built-in table is stored in the
 * same hexadecimal form and is parsed on first use. Only that parsed table is kept between calls.
 */
#include "savedata/StoredForm.h"

#include <cstdio>
#include <cstring>

#include "savedata/CGetMD5.h"

namespace savedata {

namespace {

// Drawn once at random (no zero byte, so no key index leaves values in the clear). Changing it
// makes every existing save unreadable.
constexpr char kBuiltInTableHex[] =
    "0488EAB035EA71052BAFB928E8B8CB138D5246EDF21B35B7D0C85453EDBC5EA995DDD2592E9069F814D9A242A5B97F"
    "2B101D1BB370BD48200A303C2FE45A3263BFB18412C3084FCB22560E1937FC99C9E9C52A022EA11B874F0485517C39"
    "9DF5BCEDBDF126949CE06EB1FD242D9922ED58B3388DB39C76245FEC9A5366881EEA1CCF3DF148ADDF59D70187960B"
    "86D04AC44A0DD02FBDDCA109D339A8D46E0AABF94918D4A56C0BDB9FC6B2E8ECD3D91C243D29B234643739E1A9FD17"
    "307AC3FC6D59EC9A8571C347B0959BB690258E5362E8DA5CD24E556F0884064546E6AE19561CFDF8B8BEAA4EA2DC65"
    "EDF70D80BC04B00969C529E9710FEB1588E5E00128";
// 512 digits plus the terminating zero, which sizeof counts too.
static_assert(sizeof kBuiltInTableHex == 513, "the built-in table is 256 bytes");

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Decodes pairs of digits; an odd last digit is ignored. False on a non-hexadecimal pair.
bool DecodePairs(const std::string& hex, uint8_t key, std::string& out) {
    // Decoding goes to a local string first, so a bad pair halfway leaves out as it was.
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = HexValue(hex[i]);
        const int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        // With key 0x0F the pair "4E" gives 0x4E ^ 0x0F = 0x41, the letter A.
        bytes.push_back(char(uint8_t((hi << 4) | lo) ^ key));
    }
    out = std::move(bytes);
    return true;
}

}  // namespace

const ScrambleTable& BuiltInSaveScrambleTable() {
    // A function-local static: built once, even when several threads make the first call together.
    static const ScrambleTable table = [] {
        ScrambleTable t{};
        ParseScrambleTable(kBuiltInTableHex, t);
        return t;
    }();
    return table;
}

std::string ScrambleTableToHex(const ScrambleTable& table) {
    // Key 0 changes no byte, so this is plain hexadecimal.
    return ScrambleText(std::string(table.begin(), table.end()), 0);
}

bool ParseScrambleTable(const std::string& hex, ScrambleTable& out) {
    std::string bytes;
    // The length is checked first because DecodePairs would accept a 513th digit and ignore it.
    if (hex.size() != 2 * out.size() || !DecodePairs(hex, 0, bytes)) {
        return false;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = uint8_t(bytes[i]);
    }
    return true;
}

ScrambleTable SaveScrambleTableFromSetting(const std::string& text) {
    ScrambleTable table = BuiltInSaveScrambleTable();
    // The result can be dropped: a failed parse leaves the built-in copy in place.
    ParseScrambleTable(text, table);
    return table;
}

std::optional<uint8_t> ScrambleByte(const ScrambleTable& table, int keyIndex) {
    if (keyIndex < 0 || keyIndex >= int(table.size())) {
        return std::nullopt;
    }
    return table[size_t(keyIndex)];
}

std::string DigestKey(const std::string& s) {
    CGetMD5 md5;
    md5.Update(s.data(), s.size());
    char hex[33];
    md5.GetStr(hex);
    std::string key(34, '_');
    // Fills positions 1 to 32 and leaves out the terminator GetStr needs room for, so the
    // underscores at 0 and 33 remain.
    std::memcpy(&key[1], hex, 32);
    return key;
}

int32_t ScrambleInt(int32_t value, uint8_t key) {
    // Repeats the key in all four bytes, 0x1F becoming 0x1F1F1F1F, so the result does not depend
    // on byte order.
    const uint32_t mask = uint32_t(key) * 0x01010101u;
    return int32_t(uint32_t(value) ^ mask);
}

std::string ScrambleText(const std::string& bytes, uint8_t key) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (char c : bytes) {
        // Unsigned, so that bytes from 0x80 up cannot give a negative digit index.
        const uint8_t b = uint8_t(c) ^ key;
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

bool UnscrambleText(const std::string& stored, uint8_t key, std::string& out) {
    std::string text;
    if (!DecodePairs(stored, key, text)) {
        return false;
    }
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) {
        text.resize(zero);
    }
    out = std::move(text);
    return true;
}

bool UnscrambleBytes(const std::string& stored, uint8_t key, size_t size, std::string& out) {
    return stored.size() == 2 * size && DecodePairs(stored, key, out);
}

std::string IntPlainForm(int32_t value) {
    return std::to_string(value);
}

std::string FloatPlainForm(double value) {
    // The longest finite double takes 317 characters here: a sign, 309 digits, the point and six
    // decimals.
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace savedata
