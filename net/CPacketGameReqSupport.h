#pragma once

#include "net/CPacketBase.h"

// Game/ReqSupport (4, 1): asks for supporters; a null friend ID asks for none in particular.
// The body ends with one extra zero byte.
class CPacketGameReqSupport : public CPacketBase {
public:
    CPacketGameReqSupport() : CPacketBase(PacketCommandGame, 1) {}

    using CPacketBase::Create;
    using CPacketBase::SetPacket;
    // Builds the packet from the fields; returns its size.
    int Create(const char* accountID, const char* friendID);
    bool SetPacket(PacketCursor& cursor) override;

    // Null when nothing was set or parsed.
    const char* GetAccountID() const { return CStr(accountID_); }
    // Null when nothing was set or parsed.
    const char* GetFriendID() const { return CStr(friendID_); }

private:
    std::optional<std::string> accountID_;
    std::optional<std::string> friendID_;
};
