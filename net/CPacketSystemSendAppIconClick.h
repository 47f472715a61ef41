#pragma once

#include "net/CPacketBase.h"

// System/SendAppIconClick (1, 8): a promoted app's icon was tapped.
class CPacketSystemSendAppIconClick : public CPacketBase {
public:
    CPacketSystemSendAppIconClick() : CPacketBase(PacketCommandSystem, 8) {}

    using CPacketBase::Create;
    using CPacketBase::SetPacket;
    // Builds the packet from the fields; returns its size.
    int Create(int screenType, int appNo, int osType);
    bool SetPacket(PacketCursor& cursor) override;

    int GetScreenType() const { return screenType_; }
    int GetAppNo() const { return appNo_; }
    int GetOSType() const { return osType_; }

private:
    int32_t screenType_ = 0;
    int32_t appNo_ = 0;
    int32_t osType_ = 0;
};
