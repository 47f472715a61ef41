/*
 * Sends an account ID and a score, and reads them back in the same order.
 */
#include "net/CPacketScoreSendScore.h"

int CPacketScoreSendScore::Create(const char* accountID, int score) {
    accountID_ = OptionalCopy(accountID);
    score_ = score;
    // For account "a1" this is 8 + 3 + 4 = 15, which is also the position Create returns.
    Resize(GetBasePacketSize() + StringSize(accountID) + 4);
    int pos = CPacketBase::Create();
    pos = WriteString(pos, accountID);
    pos = WriteLong(pos, static_cast<uint32_t>(score));
    return pos;
}

bool CPacketScoreSendScore::SetPacket(PacketCursor& cursor) {
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    accountID_ = cursor.ReadString();
    score_ = ReadInt(cursor);
    return cursor.Ok();
}
