#pragma once

#include "net/CPacketBase.h"

// System/ResCheckFriendID (1, 7): nickname of the found player and result (0 none).
class CPacketSystemResCheckFriendID : public CPacketBase {
public:
    CPacketSystemResCheckFriendID() : CPacketBase(PacketCommandSystem, 7) {}

    using CPacketBase::Create;
    using CPacketBase::SetPacket;
    // Builds the packet from the fields; returns its size.
    int Create(int result, const char* nickName);
    bool SetPacket(PacketCursor& cursor) override;

    // Null when nothing was set or parsed.
    const char* GetNickname() const { return CStr(nickName_); }
    int GetResult() const { return result_; }

private:
    std::optional<std::string> nickName_;
    int32_t result_ = 0;
};
