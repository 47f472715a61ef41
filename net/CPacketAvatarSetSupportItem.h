#pragma once

#include "net/CPacketBase.h"

// Avatar/SetSupportItem (2, 4): the item the player lends to others.
class CPacketAvatarSetSupportItem : public CPacketBase {
public:
    CPacketAvatarSetSupportItem() : CPacketBase(PacketCommandAvatar, 4) {}

    using CPacketBase::Create;
    using CPacketBase::SetPacket;
    // Builds the packet from the fields; returns its size.
    int Create(const char* accountID, int supportItem);
    bool SetPacket(PacketCursor& cursor) override;

    // Null when nothing was set or parsed.
    const char* GetAccountID() const { return CStr(accountID_); }
    int GetSupportItem() const { return supportItem_; }

private:
    std::optional<std::string> accountID_;
    int32_t supportItem_ = 0;
};
