/*
 * Reports a tapped app icon as three 32-bit numbers, built as 8 + 12 = 20 bytes.
 */
#include "net/CPacketSystemSendAppIconClick.h"

int CPacketSystemSendAppIconClick::Create(int screenType, int appNo, int osType) {
    screenType_ = screenType;
    appNo_ = appNo;
    osType_ = osType;
    Resize(GetBasePacketSize() + 4 + 4 + 4);
    int pos = CPacketBase::Create();
    pos = WriteLong(pos, static_cast<uint32_t>(screenType));
    pos = WriteLong(pos, static_cast<uint32_t>(appNo));
    pos = WriteLong(pos, static_cast<uint32_t>(osType));
    return pos;
}

bool CPacketSystemSendAppIconClick::SetPacket(PacketCursor& cursor) {
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    screenType_ = ReadInt(cursor);
    appNo_ = ReadInt(cursor);
    osType_ = ReadInt(cursor);
    // A packet cut off after 16 bytes still fills screenType_ and appNo_, but osType_ becomes 0
    // and the result is false.
    return cursor.Ok();
}
