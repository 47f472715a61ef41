#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "net/CPacketBase.h"
#include "net/PacketCursor.h"

// A list of records on the wire, ended by a zero byte where the next record's first string would
// start. The record's layout is given once, as member pointers in wire order (strings zero-ended,
// integers big-endian 32-bit), and counting, writing and reading all follow it. Writing leaves out
// records whose first string is empty: such a record would end the list early.
template <class Record, class... Field>
class PacketRecordList {
public:
    constexpr explicit PacketRecordList(std::string Record::*first, Field Record::*... rest)
        : first_(first), rest_(rest...) {}

    // Bytes the records that are sent and the closing zero take.
    int Size(const std::vector<Record>& records) const {
        int size = 1;
        for (const Record& r : records) {
            if (Sent(r)) {
                size += FieldSize(r.*first_);
                std::apply([&](auto... f) { ((size += FieldSize(r.*f)), ...); }, rest_);
            }
        }
        return size;
    }

    // Writes the records and the closing zero at pos, inside the packet's sized buffer; returns
    // the next position.
    int Write(CPacketBase& packet, int pos, const std::vector<Record>& records) const {
        for (const Record& r : records) {
            if (Sent(r)) {
                pos = WriteField(packet, pos, r.*first_);
                std::apply([&](auto... f) { ((pos = WriteField(packet, pos, r.*f)), ...); }, rest_);
            }
        }
        return packet.WriteByte(pos, 0);
    }

    // Appends the records up to the closing zero and moves past it. False when the list runs past
    // the end (the records read whole so far are kept).
    bool Read(PacketCursor& cursor, std::vector<Record>& records) const {
        while (cursor.Peek() != 0) {
            Record r;
            ReadField(cursor, r.*first_);
            std::apply([&](auto... f) { (ReadField(cursor, r.*f), ...); }, rest_);
            if (!cursor.Ok()) {
                return false;
            }
            records.push_back(std::move(r));
        }
        if (!cursor.Ok()) {
            return false;
        }
        ++cursor.pos;
        return true;
    }

private:
    bool Sent(const Record& r) const { return !(r.*first_).empty(); }

    static int FieldSize(const std::string& s) { return CPacketBase::StringSize(s.c_str()); }
    static int FieldSize(int32_t) { return 4; }
    static int WriteField(CPacketBase& packet, int pos, const std::string& s) {
        return packet.WriteString(pos, s.c_str());
    }
    static int WriteField(CPacketBase& packet, int pos, int32_t v) {
        return packet.WriteLong(pos, static_cast<uint32_t>(v));
    }
    static void ReadField(PacketCursor& cursor, std::string& s) { s = cursor.ReadString(); }
    static void ReadField(PacketCursor& cursor, int32_t& v) { v = CPacketBase::ReadInt(cursor); }

    std::string Record::*first_;
    std::tuple<Field Record::*...> rest_;
};
