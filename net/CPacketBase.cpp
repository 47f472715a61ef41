/*
 * Writes and reads the big-endian fields that the message classes are built from. A message's
 * Create sizes the buffer, writes the header through this class, then passes the position returned
 * by each write to the next one. Parsing moves one cursor through header and body, and an integer
 * read that runs short marks it failed.
 */
#include "net/CPacketBase.h"

#include <cstring>

int CPacketBase::Create() {
    // A buffer already sized by a subclass is left alone; an unsized one grows to hold just the
    // header.
    if (data_.size() < 8) {
        data_.resize(8, 0);
    }
    WriteLong(0, command_);
    return WriteLong(4, type_);
}

bool CPacketBase::SetPacket(PacketCursor& cursor) {
    command_ = ReadLong(cursor);
    type_ = ReadLong(cursor);
    return cursor.Ok();
}

bool CPacketBase::SetPacket(const unsigned char* packet, size_t length) {
    PacketCursor cursor(packet, length);
    // Dispatches to the subclass's override, which reads header and body.
    return SetPacket(cursor) && cursor.Ok();
}

int CPacketBase::WriteByte(int pos, uint8_t value) {
    // at() throws std::out_of_range past the buffer's end, so the size must be right before
    // writing starts.
    data_.at(static_cast<size_t>(pos)) = value;
    return pos + 1;
}

int CPacketBase::WriteWord(int pos, uint16_t value) {
    pos = WriteByte(pos, static_cast<uint8_t>(value >> 8));
    return WriteByte(pos, static_cast<uint8_t>(value));
}

int CPacketBase::WriteLong(int pos, uint32_t value) {
    // High half first: 0x12345678 is stored as 12 34 56 78.
    pos = WriteWord(pos, static_cast<uint16_t>(value >> 16));
    return WriteWord(pos, static_cast<uint16_t>(value));
}

int CPacketBase::WriteData(int pos, const void* source, int length) {
    if (length <= 0) {
        return pos;
    }
    if (static_cast<size_t>(pos) + static_cast<size_t>(length) > data_.size()) {
        data_.resize(static_cast<size_t>(pos) + static_cast<size_t>(length), 0);
    }
    if (source != nullptr) {
        std::memcpy(data_.data() + pos, source, static_cast<size_t>(length));
    }
    return pos + length;
}

int CPacketBase::WriteString(int pos, const char* text) {
    // StringSize counts the zero byte, so minus 1 copies the text alone; null gives length 0 and
    // copies nothing.
    pos = WriteData(pos, text, StringSize(text) - 1);
    return WriteByte(pos, 0);
}

int CPacketBase::StringSize(const char* text) {
    return (text != nullptr ? static_cast<int>(std::strlen(text)) : 0) + 1;
}

uint8_t CPacketBase::ReadByte(PacketCursor& cursor) {
    if (cursor.Remaining() < 1) {
        cursor.failed = true;
        return 0;
    }
    return *cursor.pos++;
}

uint16_t CPacketBase::ReadWord(PacketCursor& cursor) {
    if (cursor.Remaining() < 2) {
        cursor.failed = true;
        return 0;
    }
    // Two statements fix the order of the reads; within one expression the two increments would
    // have no defined order.
    const uint16_t hi = *cursor.pos++;
    const uint16_t lo = *cursor.pos++;
    return static_cast<uint16_t>(hi << 8 | lo);
}

uint32_t CPacketBase::ReadLong(PacketCursor& cursor) {
    if (cursor.Remaining() < 4) {
        cursor.failed = true;
        return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v = v << 8 | *cursor.pos++;
    }
    return v;
}
