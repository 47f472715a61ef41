#pragma once

#include <string>
#include <vector>

#include "net/CPacketBase.h"

// Avatar/ReqInfo (2, 2): asks for the avatar records of a list of friend IDs.
class CPacketAvatarReqInfo : public CPacketBase {
public:
    CPacketAvatarReqInfo() : CPacketBase(PacketCommandAvatar, 2) {}

    using CPacketBase::SetPacket;
    void AddFriendID(const char* friendID);
    // Builds the packet from the IDs added so far. An empty ID would end the list early on the
    // wire, so it is left out.
    int Create() override;
    bool SetPacket(PacketCursor& cursor) override;

    const std::vector<std::string>& GetFriendID() const { return friendIDs_; }

private:
    std::vector<std::string> friendIDs_;
};
