#pragma once

#include "net/CPacketBase.h"

// System/ResMakeAccount (1, 5): the new account's private ID and public friend ID.
class CPacketSystemResMakeAccount : public CPacketBase {
public:
    CPacketSystemResMakeAccount() : CPacketBase(PacketCommandSystem, 5) {}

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
