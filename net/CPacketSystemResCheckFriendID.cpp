/*
 * Carries a nickname and a result number, the answer to a friend ID check.
 */
#include "net/CPacketSystemResCheckFriendID.h"

int CPacketSystemResCheckFriendID::Create(int result, const char* nickName) {
    nickName_ = OptionalCopy(nickName);
    result_ = result;
    Resize(GetBasePacketSize() + StringSize(nickName) + 4);
    int pos = CPacketBase::Create();
    // The nickname goes first on the wire although result is the first parameter; SetPacket relies
    // on this order.
    pos = WriteString(pos, nickName);
    pos = WriteLong(pos, static_cast<uint32_t>(result));
    return pos;
}

bool CPacketSystemResCheckFriendID::SetPacket(PacketCursor& cursor) {
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    nickName_ = cursor.ReadString();
    result_ = ReadInt(cursor);
    return cursor.Ok();
}
