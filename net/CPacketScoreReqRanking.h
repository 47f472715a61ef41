#pragma once

#include "net/CPacketBase.h"

// Score/ReqRanking (3, 2): asks for the ranking around the player.
class CPacketScoreReqRanking : public CPacketBase {
public:
    CPacketScoreReqRanking() : CPacketBase(PacketCommandScore, 2) {}

    using CPacketBase::Create;
    using CPacketBase::SetPacket;
    // Builds the packet from the fields; returns its size.
    int Create(const char* accountID);
    bool SetPacket(PacketCursor& cursor) override;

    // Null when nothing was set or parsed.
    const char* GetAccountID() const { return CStr(accountID_); }

private:
    std::optional<std::string> accountID_;
};
