#pragma once

#include <array>
#include <string>

// The frame scrambler: every payload byte is XORed with one byte of a 256-byte table picked by the
// frame's key index. Client and server must hold the same table ("NetScrambleTable" setting).
class CEncryptDataUtil {
public:
    using Table = std::array<unsigned char, 256>;

    // Uses the process-wide table (the built-in one unless SetProcessTable changed it).
    CEncryptDataUtil();
    explicit CEncryptDataUtil(const Table& table) : table_(table) {}

    // XORs length bytes in place with the table byte at keyIndex; length <= 0 does nothing.
    void EncryptData(unsigned char keyIndex, unsigned char* data, long length) const;

    const Table& GetTable() const { return table_; }
    // Replaces this object's table from 512 hexadecimal digits; false (table unchanged) otherwise.
    bool SetTableHex(const std::string& hex);

    static const Table& BuiltInTable();
    static std::string ToHex(const Table& table);
    // Parses exactly 512 hexadecimal digits (either case) into out; false leaves out untouched.
    static bool ParseTableHex(const std::string& hex, Table& out);

    // The table that default-constructed scramblers take (set once at start-up from the setting).
    // Thread-safe. Returns false and keeps the current table when hex is not a valid table.
    static bool SetProcessTableHex(const std::string& hex);
    static void SetProcessTable(const Table& table);
    static Table ProcessTable();

private:
    Table table_;
};
