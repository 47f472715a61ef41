/*
 * Builds and parses the list of ranking records. They gather in infos_ in the order of the AddInfo
 * calls, and nothing here sorts them by rank.
 */
#include "net/CPacketScoreResRanking.h"

#include "net/PacketRecordList.h"

namespace {
constexpr PacketRecordList kRecords(&ScoreResRankingInfo::friendID, &ScoreResRankingInfo::nickName,
                                    &ScoreResRankingInfo::avatarType, &ScoreResRankingInfo::score,
                                    &ScoreResRankingInfo::rank);
}  // namespace

void CPacketScoreResRanking::AddInfo(const char* friendID, const char* nickName, int avatarType,
                                     int score, int rank) {
    // Null strings are stored as empty ones; a null friend ID therefore keeps its record out of
    // the packet.
    infos_.push_back({CopyOrEmpty(friendID), CopyOrEmpty(nickName), avatarType, score, rank});
}

int CPacketScoreResRanking::Create() {
    Resize(GetBasePacketSize() + kRecords.Size(infos_));
    return kRecords.Write(*this, CPacketBase::Create(), infos_);
}

bool CPacketScoreResRanking::SetPacket(PacketCursor& cursor) {
    infos_.clear();
    return CPacketBase::SetPacket(cursor) && kRecords.Read(cursor, infos_);
}
