/*
 * Carries a single friend ID string after the header.
 */
#include "net/CPacketSystemReqCheckFriendID.h"

int CPacketSystemReqCheckFriendID::Create(const char* friendID) {
    // The owned copy keeps GetFriendID valid after the caller's string is gone.
    friendID_ = OptionalCopy(friendID);
    Resize(GetBasePacketSize() + StringSize(friendID));
    int pos = CPacketBase::Create();
    pos = WriteString(pos, friendID);
    return pos;
}

bool CPacketSystemReqCheckFriendID::SetPacket(PacketCursor& cursor) {
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    friendID_ = cursor.ReadString();
    return cursor.Ok();
}
