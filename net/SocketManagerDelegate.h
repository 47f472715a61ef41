#pragma once

#include <vector>

#include "net/PacketRecords.h"

// How an online answer reaches the screen that asked. Called on the engine thread, from the
// socket manager's frame update. A delegate must be cancelled (SocketManagerBase::Cancel) before
// it is destroyed.
class SocketManagerDelegate {
public:
    virtual ~SocketManagerDelegate() = default;
    // result: 0 no such player, positive found, -1 the connection ended without an answer (then
    // nickName is null).
    virtual void OnRecvSystemResCheckFriendID(int result, const char* nickName) {}
    // The records in server order; valid during the call. Null when the connection ended without
    // an answer.
    virtual void OnRecvAvatarResInfo(const std::vector<AvatarResInfo>* records) {}
    // The asked-for friend; the support records are already in the player record.
    virtual void OnRecvGameResSupport(const char* nickName, int avatarType) {}
    // The ranking is already in the player record.
    virtual void OnRecvScoreResRanking() {}
};
