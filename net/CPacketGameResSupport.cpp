#include "net/CPacketGameResSupport.h"

void CPacketGameResSupport::AddInfo(const char* friendID, const char* nickName, int avatarType,
                                    int score, int item) {
    GameResSupport info;
    info.friendID = friendID != nullptr ? friendID : "";
    info.nickName = nickName != nullptr ? nickName : "";
    info.avatarType = avatarType;
    info.score = score;
    info.item = item;
    infos_.push_back(std::move(info));
}

int CPacketGameResSupport::Create(const char* nickName, int avatarType) {
    nickName_ = nickName != nullptr ? std::optional<std::string>(nickName) : std::nullopt;
    avatarType_ = avatarType;
    int size = GetBasePacketSize() + StringSize(nickName) + 4 + 1;
    for (const GameResSupport& r : infos_) {
        if (!r.friendID.empty()) {
            size += StringSize(r.friendID.c_str()) + StringSize(r.nickName.c_str()) + 12;
        }
    }
    Resize(size);
    int pos = CPacketBase::Create();
    pos = WriteString(pos, nickName);
    pos = WriteLong(pos, static_cast<uint32_t>(avatarType));
    for (const GameResSupport& r : infos_) {
        if (r.friendID.empty()) {
            continue;
        }
        pos = WriteString(pos, r.friendID.c_str());
        pos = WriteString(pos, r.nickName.c_str());
        pos = WriteLong(pos, static_cast<uint32_t>(r.avatarType));
        pos = WriteLong(pos, static_cast<uint32_t>(r.score));
        pos = WriteLong(pos, static_cast<uint32_t>(r.item));
    }
    return WriteByte(pos, 0);
}

bool CPacketGameResSupport::SetPacket(PacketCursor& cursor) {
    infos_.clear();
    nickName_.reset();
    avatarType_ = 0;
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    nickName_ = cursor.ReadString();
    avatarType_ = ReadInt(cursor);
    while (cursor.Peek() != 0) {
        GameResSupport r;
        r.friendID = cursor.ReadString();
        r.nickName = cursor.ReadString();
        r.avatarType = ReadInt(cursor);
        r.score = ReadInt(cursor);
        r.item = ReadInt(cursor);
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
