/*
 * Builds and parses a nickname and avatar type followed by a list of support records. AddInfo must
 * run before Create, which writes the records gathered so far. Create does not clear them, so a
 * second call on the same object includes them again.
 */
#include "net/CPacketGameResSupport.h"

#include "net/PacketRecordList.h"

namespace {
constexpr PacketRecordList kRecords(&GameResSupport::friendID, &GameResSupport::nickName,
                                    &GameResSupport::avatarType, &GameResSupport::score,
                                    &GameResSupport::item);
}  // namespace

void CPacketGameResSupport::AddInfo(const char* friendID, const char* nickName, int avatarType,
                                    int score, int item) {
    infos_.push_back({CopyOrEmpty(friendID), CopyOrEmpty(nickName), avatarType, score, item});
}

int CPacketGameResSupport::Create(const char* nickName, int avatarType) {
    nickName_ = OptionalCopy(nickName);
    avatarType_ = avatarType;
    Resize(GetBasePacketSize() + StringSize(nickName) + 4 + kRecords.Size(infos_));
    int pos = CPacketBase::Create();
    pos = WriteString(pos, nickName);
    pos = WriteLong(pos, static_cast<uint32_t>(avatarType));
    // The list starts right behind the avatar type; with nickname "Bob" that is at 8 + 4 + 4 = 16.
    return kRecords.Write(*this, pos, infos_);
}

bool CPacketGameResSupport::SetPacket(PacketCursor& cursor) {
    // These resets come before the header check, so a failed header leaves nothing of an earlier
    // packet's body.
    infos_.clear();
    nickName_.reset();
    avatarType_ = 0;
    if (!CPacketBase::SetPacket(cursor)) {
        return false;
    }
    nickName_ = cursor.ReadString();
    avatarType_ = ReadInt(cursor);
    return kRecords.Read(cursor, infos_);
}
