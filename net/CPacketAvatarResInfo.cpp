#include "net/CPacketAvatarResInfo.h"

void CPacketAvatarResInfo::AddInfo(const char* friendID, const char* nickName, int avatarType,
                                   int score) {
    AvatarResInfo info;
    info.friendID = friendID != nullptr ? friendID : "";
    info.nickName = nickName != nullptr ? nickName : "";
    info.avatarType = avatarType;
    info.score = score;
    infos_.push_back(std::move(info));
}

int CPacketAvatarResInfo::Create() {
    int size = GetBasePacketSize() + 1;
    for (const AvatarResInfo& r : infos_) {
        if (!r.friendID.empty()) {
            size += StringSize(r.friendID.c_str()) + StringSize(r.nickName.c_str()) + 8;
        }
    }
    Resize(size);
    int pos = CPacketBase::Create();
    for (const AvatarResInfo& r : infos_) {
        if (r.friendID.empty()) {
            continue;
        }
        pos = WriteString(pos, r.friendID.c_str());
        pos = WriteString(pos, r.nickName.c_str());
        pos = WriteLong(pos, static_cast<uint32_t>(r.avatarType));
        pos = WriteLong(pos, static_cast<uint32_t>(r.score));
    }
    return WriteByte(pos, 0);
}

bool CPacketAvatarResInfo::SetPacket(PacketCursor& cursor) {
    infos_.clear();
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    while (cursor.Peek() != 0) {
        AvatarResInfo r;
        r.friendID = cursor.ReadString();
        r.nickName = cursor.ReadString();
        r.avatarType = ReadInt(cursor);
        r.score = ReadInt(cursor);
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
