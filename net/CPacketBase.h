#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/PacketCursor.h"

// Message groups and types of the game-server protocol.
enum PacketCommand : uint32_t {
    PacketCommandSystem = 1,
    PacketCommandAvatar = 2,
    PacketCommandScore = 3,
    PacketCommandGame = 4,
};

// A packet: 8-byte big-endian header (command, type) and a body of big-endian 32-bit integers,
// zero-ended strings and zero-ended lists of records. Subclasses are the messages.
class CPacketBase {
public:
    CPacketBase() = default;
    CPacketBase(uint32_t command, uint32_t type) : command_(command), type_(type) {}
    virtual ~CPacketBase() = default;

    // Writes command and type at offsets 0 and 4 and returns 8 (the buffer grows to 8 if smaller).
    virtual int Create();
    // Reads command and type and moves the cursor past them.
    virtual bool SetPacket(PacketCursor& cursor);
    // Parses a whole received packet of length bytes (header included). False when a field runs
    // past the end: the packet is malformed and must be dropped (fields then hold partial values).
    bool SetPacket(const unsigned char* packet, size_t length);

    uint32_t GetCommand() const { return command_; }
    uint32_t GetPacketType() const { return type_; }
    const unsigned char* GetData() const { return data_.data(); }
    int GetDataSize() const { return static_cast<int>(data_.size()); }
    static int GetBasePacketSize() { return 8; }

    // Store 1, 2 or 4 bytes big-endian at pos (inside the sized buffer); return the next position.
    int WriteByte(int pos, uint8_t value);
    int WriteWord(int pos, uint16_t value);
    int WriteLong(int pos, uint32_t value);
    // Copies length bytes, or leaves the zero bytes in place when source is null.
    int WriteData(int pos, const void* source, int length);
    // A string and its zero byte; null writes the zero byte alone.
    int WriteString(int pos, const char* text);
    // Bytes WriteString takes for text.
    static int StringSize(const char* text);

    static uint8_t ReadByte(PacketCursor& cursor);
    static uint16_t ReadWord(PacketCursor& cursor);
    static uint32_t ReadLong(PacketCursor& cursor);
    static int32_t ReadInt(PacketCursor& cursor) { return static_cast<int32_t>(ReadLong(cursor)); }

protected:
    // Sizes the buffer to size zero bytes.
    void Resize(int size) { data_.assign(static_cast<size_t>(size), 0); }
    static const char* CStr(const std::optional<std::string>& s) {
        return s ? s->c_str() : nullptr;
    }
    // Owned copies of a caller's string, which may be null.
    static std::optional<std::string> OptionalCopy(const char* s) {
        return s != nullptr ? std::optional<std::string>(s) : std::nullopt;
    }
    static std::string CopyOrEmpty(const char* s) { return s != nullptr ? s : ""; }

    uint32_t command_ = 0;
    uint32_t type_ = 0;
    std::vector<unsigned char> data_;
};
