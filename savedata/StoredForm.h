#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The stored forms of the protected store, as pure functions over texts and bytes: hashed keys,
// scrambled values and their checks. CSettingBase moves them in and out of the user-default store.
namespace savedata {

// 256 bytes; entry key-index is the byte every byte of every value is XORed with.
using ScrambleTable = std::array<uint8_t, 256>;

// The built-in table: the default of the "SaveScrambleTable" setting, so existing saves keep
// reading.
const ScrambleTable& BuiltInSaveScrambleTable();
// The table as 512 upper-case hexadecimal digits (the setting's text form).
std::string ScrambleTableToHex(const ScrambleTable& table);
// Exactly 512 hexadecimal digits (either case) into out; false, out untouched, otherwise.
bool ParseScrambleTable(const std::string& hex, ScrambleTable& out);
// The table a "SaveScrambleTable" setting names: its parsed value, or the built-in table when the
// text is empty or not 512 hexadecimal digits.
ScrambleTable SaveScrambleTableFromSetting(const std::string& text);

// The scramble byte of a key index, none outside 0-255 (a hand-edited "keyCode").
std::optional<uint8_t> ScrambleByte(const ScrambleTable& table, int keyIndex);

// D(s): "_" + MD5 of the bytes of s in 32 upper-case hexadecimal digits + "_", 34 characters.
std::string DigestKey(const std::string& s);

// The stored integer: each of the value's four little-endian bytes XORed with key. Its own inverse.
int32_t ScrambleInt(int32_t value, uint8_t key);

// Each byte XORed with key, written as two upper-case hexadecimal digits: 2n characters.
std::string ScrambleText(const std::string& bytes, uint8_t key);
// Inverse of ScrambleText for texts: two digits at a time (an odd last digit is ignored), each byte
// unscrambled, the text ended at the first zero byte. False when a pair is not hexadecimal.
bool UnscrambleText(const std::string& stored, uint8_t key, std::string& out);
// Inverse of ScrambleText for raw values of a fixed size: exactly 2 * size digits, zeros kept.
bool UnscrambleBytes(const std::string& stored, uint8_t key, size_t size, std::string& out);

// Plain forms, whose digest is the check entry: "%d" and "%f".
std::string IntPlainForm(int32_t value);
std::string FloatPlainForm(double value);

// Whether a check entry (as read from the store) is D(plain): same length and bytes.
inline bool CheckMatches(const std::string& plain, const std::string& check) {
    return DigestKey(plain) == check;
}

}  // namespace savedata
