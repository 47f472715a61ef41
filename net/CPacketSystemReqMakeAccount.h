#pragma once

#include "net/CPacketBase.h"

// System/ReqMakeAccount (1, 4): asks for a new account; body: osType.
class CPacketSystemReqMakeAccount : public CPacketBase {
public:
    CPacketSystemReqMakeAccount() : CPacketBase(PacketCommandSystem, 4) {}

    using CPacketBase::Create;
    using CPacketBase::SetPacket;
    // Builds the packet from the fields; returns its size.
    int Create(int osType);
    bool SetPacket(PacketCursor& cursor) override;

    int GetOSType() const { return osType_; }

private:
    int32_t osType_ = 0;
};
