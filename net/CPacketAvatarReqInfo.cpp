/*
 * Packs friend IDs as back-to-back zero-ended strings closed by one zero byte, and parses that
 * list back.
 */
#include "net/CPacketAvatarReqInfo.h"

void CPacketAvatarReqInfo::AddFriendID(const char* friendID) {
    friendIDs_.emplace_back(CopyOrEmpty(friendID));
}

int CPacketAvatarReqInfo::Create() {
    // The extra byte is the closing zero: IDs "ab" and "c" need 8 + 1 + 3 + 2 = 14.
    int size = GetBasePacketSize() + 1;
    for (const std::string& id : friendIDs_) {
        // Must match the test in the write loop, or the size and the bytes written would differ.
        if (!id.empty()) {
            size += StringSize(id.c_str());
        }
    }
    Resize(size);
    int pos = CPacketBase::Create();
    for (const std::string& id : friendIDs_) {
        if (!id.empty()) {
            pos = WriteString(pos, id.c_str());
        }
    }
    return WriteByte(pos, 0);
}

bool CPacketAvatarReqInfo::SetPacket(PacketCursor& cursor) {
    friendIDs_.clear();
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    while (cursor.Peek() != 0) {
        friendIDs_.push_back(cursor.ReadString());
    }
    if (!cursor.Ok()) {
        return false;
    }
    ++cursor.pos;  // the list's closing zero
    return true;
}
