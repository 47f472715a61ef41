/*
 * Carries the two IDs of an account as consecutive zero-ended strings.
 */
#include "net/CPacketSystemResMakeAccount.h"

int CPacketSystemResMakeAccount::Create(const char* accountID, const char* friendID) {
    accountID_ = OptionalCopy(accountID);
    friendID_ = OptionalCopy(friendID);
    Resize(GetBasePacketSize() + StringSize(accountID) + StringSize(friendID));
    int pos = CPacketBase::Create();
    // Position alone tells the strings apart: swapping these writes without swapping the reads
    // would exchange account ID and friend ID.
    pos = WriteString(pos, accountID);
    pos = WriteString(pos, friendID);
    return pos;
}

bool CPacketSystemResMakeAccount::SetPacket(PacketCursor& cursor) {
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    accountID_ = cursor.ReadString();
    friendID_ = cursor.ReadString();
    return cursor.Ok();
}
