#pragma once

#include <vector>

#include "net/CPacketBase.h"
#include "net/PacketRecords.h"

// Score/ResRanking (3, 3): the top three, then the players around the asking player.
class CPacketScoreResRanking : public CPacketBase {
public:
    CPacketScoreResRanking() : CPacketBase(PacketCommandScore, 3) {}

    using CPacketBase::SetPacket;
    void AddInfo(const char* friendID, const char* nickName, int avatarType, int score, int rank);
    // Builds the packet from the records added so far (records with an empty friend ID are left
    // out: they would end the list early).
    int Create() override;
    bool SetPacket(PacketCursor& cursor) override;

    const std::vector<ScoreResRankingInfo>& GetScoreResRankingInfo() const { return infos_; }

private:
    std::vector<ScoreResRankingInfo> infos_;
};
