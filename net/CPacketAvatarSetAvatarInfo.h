#pragma once

#include "net/CPacketBase.h"

// Avatar/SetAvatarInfo (2, 1): the player's nickname and avatar picture.
class CPacketAvatarSetAvatarInfo : public CPacketBase {
public:
    CPacketAvatarSetAvatarInfo() : CPacketBase(PacketCommandAvatar, 1) {}

    using CPacketBase::Create;
    using CPacketBase::SetPacket;
    // Builds the packet from the fields; returns its size.
    int Create(const char* accountID, const char* nickName, int avatarType);
    bool SetPacket(PacketCursor& cursor) override;

    // Null when nothing was set or parsed.
    const char* GetAccountID() const { return CStr(accountID_); }
    // Null when nothing was set or parsed.
    const char* GetNickname() const { return CStr(nickName_); }
    int GetType() const { return avatarType_; }

private:
    std::optional<std::string> accountID_;
    std::optional<std::string> nickName_;
    int32_t avatarType_ = 0;
};
