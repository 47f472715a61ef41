/*
 * Sends one account ID after the header; a null ID becomes a lone zero byte, 9 bytes in all.
 */
#include "net/CPacketScoreReqRanking.h"

int CPacketScoreReqRanking::Create(const char* accountID) {
    accountID_ = OptionalCopy(accountID);
    Resize(GetBasePacketSize() + StringSize(accountID));
    int pos = CPacketBase::Create();
    pos = WriteString(pos, accountID);
    return pos;
}

bool CPacketScoreReqRanking::SetPacket(PacketCursor& cursor) {
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    accountID_ = cursor.ReadString();
    return cursor.Ok();
}
