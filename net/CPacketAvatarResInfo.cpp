/*
 * Builds and parses a list of avatar records, with kRecords as the one layout for sizing, writing
 * and reading.
 */
#include "net/CPacketAvatarResInfo.h"

#include "net/PacketRecordList.h"

namespace {
constexpr PacketRecordList kRecords(&AvatarResInfo::friendID, &AvatarResInfo::nickName,
                                    &AvatarResInfo::avatarType, &AvatarResInfo::score);
}  // namespace

void CPacketAvatarResInfo::AddInfo(const char* friendID, const char* nickName, int avatarType,
                                   int score) {
    infos_.push_back({CopyOrEmpty(friendID), CopyOrEmpty(nickName), avatarType, score});
}

int CPacketAvatarResInfo::Create() {
    // Sizing comes first because Resize refills the buffer with zeros, which would wipe a header
    // written earlier.
    Resize(GetBasePacketSize() + kRecords.Size(infos_));
    return kRecords.Write(*this, CPacketBase::Create(), infos_);
}

bool CPacketAvatarResInfo::SetPacket(PacketCursor& cursor) {
    // Keeps records of an earlier packet out, even when the header fails to parse.
    infos_.clear();
    return CPacketBase::SetPacket(cursor) && kRecords.Read(cursor, infos_);
}
