/*
 * Sends account ID and friend ID, then a closing zero byte that SetPacket leaves unread.
 */
#include "net/CPacketGameReqSupport.h"

int CPacketGameReqSupport::Create(const char* accountID, const char* friendID) {
    accountID_ = OptionalCopy(accountID);
    friendID_ = OptionalCopy(friendID);
    // With both IDs null this is 8 + 1 + 1 + 1 = 11.
    Resize(GetBasePacketSize() + StringSize(accountID) + StringSize(friendID) + 1);
    int pos = CPacketBase::Create();
    pos = WriteString(pos, accountID);
    pos = WriteString(pos, friendID);
    pos = WriteByte(pos, 0);
    return pos;
}

bool CPacketGameReqSupport::SetPacket(PacketCursor& cursor) {
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    accountID_ = cursor.ReadString();
    // The read sets the optional, so an ID sent as null no longer comes back as null.
    friendID_ = cursor.ReadString();
    return cursor.Ok();
}
