/*
 * Packs account ID, nickname and avatar type after the header, in the order that SetPacket reads
 * them back.
 */
#include "net/CPacketAvatarSetAvatarInfo.h"

int CPacketAvatarSetAvatarInfo::Create(const char* accountID, const char* nickName,
                                       int avatarType) {
    accountID_ = OptionalCopy(accountID);
    nickName_ = OptionalCopy(nickName);
    avatarType_ = avatarType;
    // Account "a1" and nickname "Bob" give 8 + 3 + 4 + 4 = 19; a null string still takes its zero
    // byte.
    Resize(GetBasePacketSize() + StringSize(accountID) + StringSize(nickName) + 4);
    int pos = CPacketBase::Create();
    pos = WriteString(pos, accountID);
    pos = WriteString(pos, nickName);
    pos = WriteLong(pos, static_cast<uint32_t>(avatarType));
    return pos;
}

bool CPacketAvatarSetAvatarInfo::SetPacket(PacketCursor& cursor) {
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    accountID_ = cursor.ReadString();
    nickName_ = cursor.ReadString();
    avatarType_ = ReadInt(cursor);
    return cursor.Ok();
}
