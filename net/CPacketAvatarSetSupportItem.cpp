/*
 * Carries an account ID string and then the item as four big-endian bytes; Create and SetPacket
 * share that order.
 */
#include "net/CPacketAvatarSetSupportItem.h"

int CPacketAvatarSetSupportItem::Create(const char* accountID, int supportItem) {
    accountID_ = OptionalCopy(accountID);
    supportItem_ = supportItem;
    Resize(GetBasePacketSize() + StringSize(accountID) + 4);
    int pos = CPacketBase::Create();
    pos = WriteString(pos, accountID);
    // The cast keeps the bits of a negative item and ReadInt casts them back: -1 travels as FF FF
    // FF FF.
    pos = WriteLong(pos, static_cast<uint32_t>(supportItem));
    return pos;
}

bool CPacketAvatarSetSupportItem::SetPacket(PacketCursor& cursor) {
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    accountID_ = cursor.ReadString();
    supportItem_ = ReadInt(cursor);
    return cursor.Ok();
}
