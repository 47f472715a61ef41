/*
 * Carries one 32-bit OS type, so the packet is always built as 12 bytes: 8 of header and 4 of
 * body.
 */
#include "net/CPacketSystemReqMakeAccount.h"

int CPacketSystemReqMakeAccount::Create(int osType) {
    osType_ = osType;
    Resize(GetBasePacketSize() + 4);
    int pos = CPacketBase::Create();
    pos = WriteLong(pos, static_cast<uint32_t>(osType));
    return pos;
}

bool CPacketSystemReqMakeAccount::SetPacket(PacketCursor& cursor) {
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    osType_ = ReadInt(cursor);
    return cursor.Ok();
}
