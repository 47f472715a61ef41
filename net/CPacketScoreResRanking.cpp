#include "net/CPacketScoreResRanking.h"

void CPacketScoreResRanking::AddInfo(const char* friendID, const char* nickName, int avatarType,
                                     int score, int rank) {
    ScoreResRankingInfo info;
    info.friendID = friendID != nullptr ? friendID : "";
    info.nickName = nickName != nullptr ? nickName : "";
    info.avatarType = avatarType;
    info.score = score;
    info.rank = rank;
    infos_.push_back(std::move(info));
}

int CPacketScoreResRanking::Create() {
    int size = GetBasePacketSize() + 1;
    for (const ScoreResRankingInfo& r : infos_) {
        if (!r.friendID.empty()) {
            size += StringSize(r.friendID.c_str()) + StringSize(r.nickName.c_str()) + 12;
        }
    }
    Resize(size);
    int pos = CPacketBase::Create();
    for (const ScoreResRankingInfo& r : infos_) {
        if (r.friendID.empty()) {
            continue;
        }
        pos = WriteString(pos, r.friendID.c_str());
        pos = WriteString(pos, r.nickName.c_str());
        pos = WriteLong(pos, static_cast<uint32_t>(r.avatarType));
        pos = WriteLong(pos, static_cast<uint32_t>(r.score));
        pos = WriteLong(pos, static_cast<uint32_t>(r.rank));
    }
    return WriteByte(pos, 0);
}

bool CPacketScoreResRanking::SetPacket(PacketCursor& cursor) {
    infos_.clear();
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    while (cursor.Peek() != 0) {
        ScoreResRankingInfo r;
        r.friendID = cursor.ReadString();
        r.nickName = cursor.ReadString();
        r.avatarType = ReadInt(cursor);
        r.score = ReadInt(cursor);
        r.rank = ReadInt(cursor);
        if (!cursor.Ok()) {
            return false;
        }
        infos_.push_back(std::move(r));
    }
    if (!cursor.Ok()) {
        return false;
    }
    ++cursor.pos;
    return true;
}
