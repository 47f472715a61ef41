/*
 * Asks the game server for supporters and stores its answer. ReqSupport queues the request; the
 * base class hands the reply to OnRecvGame, and the records go into settings_ and are saved before
 * the waiting delegate is called and the request is marked done.
 */
#include "net/SocketManager.h"

#include "net/CPacketGameReqSupport.h"
#include "net/CPacketGameResSupport.h"
#include "net/SocketManagerImpl.h"
#include "savedata/CSettings.h"
#include "shell/Native.h"

SocketManager* SocketManager::create(CSettings* record) {
    return new SocketManager(record);
}

void SocketManager::ReqSupport(SocketManagerDelegate* delegate, const char* friendID) {
    auto* p = new CPacketGameReqSupport();
    p->Create(settings_->avatarInfo.accountID.c_str(), friendID);
    AddSendQuePacket(p, delegate);
}

void SocketManager::SetSupportItem(int item) {
    SendSupportItem(item);
}

void SocketManager::OnRecvGame(unsigned char* packet, long length, int type) {
    if (type == 2) {
        OnRecvGameResSupport(packet, length);
    }
}

void SocketManager::OnRecvGameResSupport(unsigned char* packet, long length) {
    CPacketGameResSupport res;
    if (!res.SetPacket(packet, static_cast<size_t>(length))) {
        return;
    }
    size_t added = 0;
    for (const GameResSupport& r : res.GetGameResSupport()) {
        if (added >= kSupportRecordsMax) {
            break;
        }
        // Skipped before the count, so ranking friends use up no place: of five records with the
        // first two skipped, the last three are stored.
        if (settings_->IsRankingFriendID(r.friendID)) {
            continue;
        }
        ++added;
        SupportInfo s;
        s.avatarType = r.avatarType;
        s.score = r.score;
        s.item = r.item;
        s.friendID = r.friendID;
        s.nickName = r.nickName;
        settings_->supportInfo.push_back(std::move(s));
    }
    settings_->Save();
    // Looked up by the request's type 1, not the reply's 2: delegates are registered under the
    // packet sent.
    if (SocketManagerDelegate* d = GetDelegate(PacketCommandGame, 1)) {
        d->OnRecvGameResSupport(res.GetNickname(), res.GetAvatarType());
    }
    AnswerHandled();
}
