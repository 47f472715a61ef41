#pragma once

#include <vector>

#include "net/CPacketBase.h"
#include "net/PacketRecords.h"

// Avatar/ResInfo (2, 3): one record per known friend ID asked for.
class CPacketAvatarResInfo : public CPacketBase {
public:
    CPacketAvatarResInfo() : CPacketBase(PacketCommandAvatar, 3) {}

    using CPacketBase::SetPacket;
    void AddInfo(const char* friendID, const char* nickName, int avatarType, int score);
    // Builds the packet from the records added so far (records with an empty friend ID are left
    // out: they would end the list early).
    int Create() override;
    bool SetPacket(PacketCursor& cursor) override;

    const std::vector<AvatarResInfo>& GetAvatarResInfo() const { return infos_; }

private:
    std::vector<AvatarResInfo> infos_;
};
