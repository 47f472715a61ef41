#pragma once

#include "net/CPacketBase.h"

// Score/SendScore (3, 1): a round's score.
class CPacketScoreSendScore : public CPacketBase {
public:
    CPacketScoreSendScore() : CPacketBase(PacketCommandScore, 1) {}

    using CPacketBase::Create;
    using CPacketBase::SetPacket;
    // Builds the packet from the fields; returns its size.
    int Create(const char* accountID, int score);
    bool SetPacket(PacketCursor& cursor) override;

    // Null when nothing was set or parsed.
    const char* GetAccountID() const { return CStr(accountID_); }
    int GetScore() const { return score_; }

private:
    std::optional<std::string> accountID_;
    int32_t score_ = 0;
};
