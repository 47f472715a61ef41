#pragma once

#include <optional>
#include <string>
#include <vector>

#include "net/CPacketBase.h"
#include "net/PacketRecords.h"

// Game/ResSupport (4, 2): the asked-for friend's nickname and avatar, then the support records.
class CPacketGameResSupport : public CPacketBase {
public:
    CPacketGameResSupport() : CPacketBase(PacketCommandGame, 2) {}

    using CPacketBase::Create;
    using CPacketBase::SetPacket;
    void AddInfo(const char* friendID, const char* nickName, int avatarType, int score, int item);
    // Builds the packet from the header values and the records added so far (records with an
    // empty friend ID are left out: they would end the list early).
    int Create(const char* nickName, int avatarType);
    bool SetPacket(PacketCursor& cursor) override;

    // Null when nothing was set or parsed.
    const char* GetNickname() const { return CStr(nickName_); }
    int GetAvatarType() const { return avatarType_; }
    const std::vector<GameResSupport>& GetGameResSupport() const { return infos_; }

private:
    std::optional<std::string> nickName_;
    int32_t avatarType_ = 0;
    std::vector<GameResSupport> infos_;
};
