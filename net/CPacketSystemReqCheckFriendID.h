#pragma once

#include "net/CPacketBase.h"

// System/ReqCheckFriendID (1, 6): asks whether a friend ID exists.
class CPacketSystemReqCheckFriendID : public CPacketBase {
public:
    CPacketSystemReqCheckFriendID() : CPacketBase(PacketCommandSystem, 6) {}

    using CPacketBase::Create;
    using CPacketBase::SetPacket;
    // Builds the packet from the fields; returns its size.
    int Create(const char* friendID);
    bool SetPacket(PacketCursor& cursor) override;

    // Null when nothing was set or parsed.
    const char* GetFriendID() const { return CStr(friendID_); }

private:
    std::optional<std::string> friendID_;
};
