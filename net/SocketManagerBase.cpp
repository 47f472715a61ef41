#include "net/SocketManagerBase.h"

#include <cstdlib>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "net/CAutoUnlock.h"
#include "net/CEncryptDataUtil.h"
#include "net/CPacketAvatarReqInfo.h"
#include "net/CPacketAvatarResInfo.h"
#include "net/CPacketAvatarSetAvatarInfo.h"
#include "net/CPacketAvatarSetSupportItem.h"
#include "net/CPacketScoreReqRanking.h"
#include "net/CPacketScoreResRanking.h"
#include "net/CPacketScoreSendScore.h"
#include "net/CPacketSystemReqCheckFriendID.h"
#include "net/CPacketSystemReqMakeAccount.h"
#include "net/CPacketSystemResCheckFriendID.h"
#include "net/CPacketSystemResMakeAccount.h"
#include "net/CPacketSystemSendAppIconClick.h"
#include "net/PacketQueInfo.h"
#include "net/SocketManagerImpl.h"
#include "savedata/CSettings.h"
#include "shell/Native.h"

namespace {
// The game server's OS code for this platform.
constexpr int kOSType = 1;
}  // namespace

SocketManagerBase::SocketManagerBase(CSettings* record)
    : settings_(record), impl_(nullptr), lock_(new CLockUtil) {
    // The frame scramble table is a host setting whose default is the built-in table.
    const std::string table = NativeGetSetting(setting::kNetScrambleTable);
    if (!table.empty()) {
        CEncryptDataUtil::SetProcessTableHex(table);
    }
    // Must exist before the first tick, which reads its generation and sends through it.
    impl_ = SocketManagerImpl::create(this);
    engine::Director::getInstance()->getScheduler()->schedule(&SocketManagerBase::tick, this, 0.0f,
                                                              engine::kRepeatForever, 0.0f, false);
}

// Queued packets are deleted by their PacketQueInfo entries. The one in hand was taken out of its
// entry, so it is deleted separately.
SocketManagerBase::~SocketManagerBase() {
    for (PacketQueInfo* info : packetQueue_) {
        info->release();
    }
    packetQueue_.clear();
    delete currentPacket_;
    currentPacket_ = nullptr;
    // The receive thread posts into inbox_ under inboxMutex_, so it has to be joined here, while
    // those members still exist.
    impl_->release();  // closes any connection and joins its thread
    delete lock_;
}

std::string SocketManagerBase::ServerHost() {
    return NativeGetSetting(setting::kGameServerHost);
}

int SocketManagerBase::ServerPort() {
    const std::string text = NativeGetSetting(setting::kGameServerPort);
    char* end = nullptr;
    const long port = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number from 1 to 65535. "8080" gives 8080; "8080x" stops at the x,
    // "0" and "70000" are out of range, and these three give 10002.
    if (text.empty() || *end != '\0' || port < 1 || port > 65535) {
        return 10002;
    }
    return static_cast<int>(port);
}

uint64_t SocketManagerBase::GetConnectionGeneration() const {
    return impl_->GetGeneration();
}

bool SocketManagerBase::IsEnableConnect() const {
    // Idle means only that no greeting is awaited. tick sets connecting_ to 0 once the request is
    // written, so one may still be waiting for its answer; a new request then goes behind it.
    return NativeIsInternetConnection() && IsStateIdle();
}

// ---- requests ----

void SocketManagerBase::MakeNewAccount() {
    // A player who already has an account ID never asks for another, which would replace the
    // stored one when answered.
    if (!IsEnableConnect() || !settings_->avatarInfo.accountID.empty()) {
        return;
    }
    auto* p = new CPacketSystemReqMakeAccount();
    p->Create(kOSType);
    AddSendQuePacket(p, nullptr);
}

void SocketManagerBase::SendAvatarInfo() {
    if (!IsEnableConnect()) {
        return;
    }
    if (settings_->avatarInfo.accountID.empty()) {
        settings_->avatarInfoUnsent = true;  // sent once the account exists
        return;
    }
    auto* p = new CPacketAvatarSetAvatarInfo();
    p->Create(settings_->avatarInfo.accountID.c_str(), settings_->avatarInfo.nickName.c_str(),
              settings_->avatarInfo.type);
    AddSendQuePacket(p, nullptr);
}

void SocketManagerBase::ReqCheckFriendID(const char* friendID, SocketManagerDelegate* delegate) {
    // The delegate gets no call in this case, so a caller that waits for the result must test
    // IsEnableConnect first.
    if (!IsEnableConnect()) {
        return;
    }
    auto* p = new CPacketSystemReqCheckFriendID();
    p->Create(friendID);
    AddSendQuePacket(p, delegate);
}

// Has no IsEnableConnect test, so the request is queued even while another one is connecting.
void SocketManagerBase::AvatarReqInfo(const std::vector<std::string>& friendIDs,
                                      SocketManagerDelegate* delegate) {
    auto* p = new CPacketAvatarReqInfo();
    for (const std::string& id : friendIDs) {
        p->AddFriendID(id.c_str());
    }
    p->Create();
    AddSendQuePacket(p, delegate);
}

void SocketManagerBase::ReqRanking(SocketManagerDelegate* delegate) {
    auto* p = new CPacketScoreReqRanking();
    p->Create(settings_->avatarInfo.accountID.c_str());
    AddSendQuePacket(p, delegate);
}

// Nothing here handles a reply to a score. The request stays in hand until its connection is
// reported closed and OnDisconnect sets done_, or until CancelAll.
void SocketManagerBase::SendScore(int score) {
    auto* p = new CPacketScoreSendScore();
    p->Create(settings_->avatarInfo.accountID.c_str(), score);
    AddSendQuePacket(p, nullptr);
}

void SocketManagerBase::SendSupportItem(int item) {
    if (!NativeIsInternetConnection() || settings_->avatarInfo.accountID.empty()) {
        return;
    }
    auto* p = new CPacketAvatarSetSupportItem();
    p->Create(settings_->avatarInfo.accountID.c_str(), item);
    // Behind whatever is in hand: replacing a request that waits for its answer would lose it
    // (an account-creation answer lost leaves an account nobody holds).
    AddSendQuePacket(p, nullptr);
    settings_->supportItemSent = true;
}

void SocketManagerBase::SendAppIconClick(int screenType, int appNo) {
    // The account ID is only a condition for sending; it is not passed to Create.
    if (settings_->avatarInfo.accountID.empty()) {
        return;
    }
    auto* p = new CPacketSystemSendAppIconClick();
    p->Create(screenType, appNo, kOSType);
    AddSendQuePacket(p, nullptr);
}

// ---- queue and delegates ----

void SocketManagerBase::AddSendQuePacket(CPacketBase* packet, SocketManagerDelegate* delegate) {
    // Takes ownership of the packet through the queue entry.
    packetQueue_.push_back(PacketQueInfo::create(packet, delegate));
    // currentPacket_ is the busy mark, not connecting_, which is already 0 while an answer is
    // awaited. With a packet in hand, tick starts this one later.
    if (currentPacket_ == nullptr) {
        SendQuePacket();
    }
}

// Call only with currentPacket_ null: it is overwritten here without being deleted.
void SocketManagerBase::SendQuePacket() {
    if (packetQueue_.empty()) {
        return;
    }
    PacketQueInfo* info = packetQueue_.front();
    // Taking the packet out keeps it alive when the entry is released below.
    currentPacket_ = info->TakePacket();
    AddDelegate(info->GetDelegate(), currentPacket_->GetCommand(), currentPacket_->GetPacketType());
    Connect(ServerHost(), ServerPort());
    // The packet is not written yet; that waits for the greeting, when tick sets this back to 0.
    connecting_ = 1;
    packetQueue_.pop_front();
    info->release();
}

void SocketManagerBase::SendPacket(CPacketBase* packet) {
    if (packet == nullptr) {
        return;
    }
    impl_->Send(packet->GetData(), packet->GetDataSize());
}

void SocketManagerBase::AddDelegate(SocketManagerDelegate* delegate, uint32_t command,
                                    uint32_t type) {
    CAutoUnlock hold(lock_);
    delegate_ = delegate;
    delegateKey_ = static_cast<int32_t>((command & 0xFFFFu) << 16 | (type & 0xFFFFu));
}

SocketManagerDelegate* SocketManagerBase::GetDelegate(uint32_t command, uint32_t type) {
    const int32_t key = static_cast<int32_t>((command & 0xFFFFu) << 16 | (type & 0xFFFFu));
    CAutoUnlock hold(lock_);
    if (delegate_ == nullptr || delegateKey_ != key) {
        return nullptr;
    }
    SocketManagerDelegate* d = delegate_;
    delegate_ = nullptr;
    return d;
}

void SocketManagerBase::Cancel(SocketManagerDelegate* delegate) {
    CAutoUnlock hold(lock_);
    if (delegate_ == delegate) {
        delegate_ = nullptr;
    }
    for (auto it = packetQueue_.end(); it != packetQueue_.begin();) {
        --it;
        if ((*it)->GetDelegate() == delegate) {
            (*it)->release();
            it = packetQueue_.erase(it);
        }
    }
}

void SocketManagerBase::CancelAll() {
    {
        CAutoUnlock hold(lock_);
        delegate_ = nullptr;
    }
    for (PacketQueInfo* info : packetQueue_) {
        info->release();
    }
    packetQueue_.clear();
    // The request in hand ends here with its connection. Leaving that to the next frame update
    // (through done_) would end a request made after this call instead.
    if (currentPacket_ != nullptr) {
        Disconnect();
        delete currentPacket_;
        currentPacket_ = nullptr;
    }
    accepted_ = false;
    done_ = false;
    connecting_ = 0;
}

void SocketManagerBase::Connect(const std::string& host, int port) {
    impl_->Connect(host.c_str(), port);
}

void SocketManagerBase::Disconnect() {
    impl_->Disconnect();
}

// ---- receiving ----

void SocketManagerBase::PostPacket(uint64_t generation, const unsigned char* data, long length) {
    std::lock_guard<std::mutex> hold(inboxMutex_);
    // The bytes are copied, so the report does not depend on the receive buffer when tick gets to
    // it.
    inbox_.push_back({generation, false, std::vector<unsigned char>(data, data + length)});
}

void SocketManagerBase::PostDisconnect(uint64_t generation) {
    std::lock_guard<std::mutex> hold(inboxMutex_);
    inbox_.push_back({generation, true, {}});
}

void SocketManagerBase::HandleReceived() {
    std::deque<Received> arrived;
    {
        // Only the swap is done under the mutex. A handler may close the connection, which joins
        // the receive thread; if that thread were waiting for this mutex in PostPacket, neither
        // could go on.
        std::lock_guard<std::mutex> hold(inboxMutex_);
        arrived.swap(inbox_);
    }
    // The generation is compared again for each report, because handling one can close the
    // connection. If two reports carry 5 and the first leads to CancelAll, the number becomes 6
    // and the second is skipped.
    for (Received& r : arrived) {
        // Reports from a connection closed since (or replaced) belong to no request in hand.
        if (r.generation != impl_->GetGeneration()) {
            continue;
        }
        handling_ = r.generation;
        if (r.disconnect) {
            OnDisconnect();
        } else {
            OnRecv(r.packet.data(), static_cast<long>(r.packet.size()));
        }
    }
}

void SocketManagerBase::OnRecv(unsigned char* packet, long length) {
    // Reads only what is needed to choose a handler; the handler parses the packet again with its
    // own class. A packet that fails here is dropped and the request stays in hand.
    CPacketBase header;
    if (!header.SetPacket(packet, static_cast<size_t>(length))) {
        return;
    }
    const int type = static_cast<int>(header.GetPacketType());
    switch (header.GetCommand()) {
        case PacketCommandSystem:
            OnRecvSystem(packet, length, type);
            break;
        case PacketCommandAvatar:
            OnRecvAvatar(packet, length, type);
            break;
        case PacketCommandScore:
            OnRecvScore(packet, length, type);
            break;
        case PacketCommandGame:
            OnRecvGame(packet, length, type);
            break;
        default:
            break;
    }
}

void SocketManagerBase::AnswerHandled() {
    // A delegate callback may have cancelled everything and started a new request meanwhile:
    // that one is not done.
    if (impl_->GetGeneration() != handling_) {
        return;
    }
    // Closing is left to tick, so the packet and the connection stay in place while the current
    // handler finishes.
    connecting_ = 0;
    done_ = true;
}

void SocketManagerBase::OnRecvSystem(unsigned char* packet, long length, int type) {
    const size_t n = static_cast<size_t>(length);
    switch (type) {
        case 1:  // greeting: the request in hand is written by this frame's update
            accepted_ = true;
            break;
        case 5: {
            CPacketSystemResMakeAccount res;
            if (!res.SetPacket(packet, n)) {
                return;
            }
            settings_->avatarInfo.accountID = res.GetAccountID();
            settings_->avatarInfo.friendID = res.GetFriendID();
            settings_->Save();
            AnswerHandled();
            if (settings_->avatarInfoUnsent) {
                settings_->avatarInfoUnsent = false;
                SendAvatarInfo();  // queued: the account request is still in hand
            }
            // A new account's server record lends the scallop until told otherwise; the
            // player's page already shows the record's item.
            SendSupportItem(settings_->avatarInfo.supportItem);
            break;
        }
        case 7: {
            CPacketSystemResCheckFriendID res;
            if (!res.SetPacket(packet, n)) {
                return;
            }
            if (SocketManagerDelegate* d = GetDelegate(PacketCommandSystem, 6)) {
                d->OnRecvSystemResCheckFriendID(res.GetResult(), res.GetNickname());
            }
            AnswerHandled();
            break;
        }
        default:
            break;
    }
}

void SocketManagerBase::OnRecvAvatar(unsigned char* packet, long length, int type) {
    if (type != 3) {
        return;
    }
    CPacketAvatarResInfo res;
    if (!res.SetPacket(packet, static_cast<size_t>(length))) {
        return;
    }
    if (SocketManagerDelegate* d = GetDelegate(PacketCommandAvatar, 2)) {
        const std::vector<AvatarResInfo>& all = res.GetAvatarResInfo();
        if (all.size() > kAvatarInfoRecordsMax) {
            const std::vector<AvatarResInfo> kept(all.begin(), all.begin() + kAvatarInfoRecordsMax);
            d->OnRecvAvatarResInfo(&kept);
        } else {
            d->OnRecvAvatarResInfo(&all);
        }
    }
    AnswerHandled();
}

void SocketManagerBase::OnRecvScore(unsigned char* packet, long length, int type) {
    if (type != 3) {
        return;
    }
    CPacketScoreResRanking res;
    if (!res.SetPacket(packet, static_cast<size_t>(length))) {
        return;
    }
    settings_->scoreRankingInfo.clear();
    for (const ScoreResRankingInfo& r : res.GetScoreResRankingInfo()) {
        if (settings_->scoreRankingInfo.size() >= kRankingRecordsMax) {
            break;
        }
        ScoreRankingInfo e;
        e.avatarType = r.avatarType;
        e.score = r.score;
        e.rank = r.rank;
        e.friendID = r.friendID;
        // The player's own row shows the nickname as the player set it here.
        e.nickName = r.friendID == settings_->avatarInfo.friendID ? settings_->avatarInfo.nickName
                                                                  : r.nickName;
        settings_->scoreRankingInfo.push_back(std::move(e));
    }
    settings_->Save();
    if (SocketManagerDelegate* d = GetDelegate(PacketCommandScore, 2)) {
        d->OnRecvScoreResRanking();
    }
    AnswerHandled();
}

// Ignores game answers; a derived class overrides this to handle them.
void SocketManagerBase::OnRecvGame(unsigned char* packet, long length, int type) {}

void SocketManagerBase::OnDisconnect() {
    // The request in hand ends without an answer: its screen hears so (a friend check gets -1,
    // an avatar-info request no records) and its registration ends here.
    if (SocketManagerDelegate* d = GetDelegate(PacketCommandSystem, 6)) {
        d->OnRecvSystemResCheckFriendID(-1, nullptr);
    } else if (SocketManagerDelegate* d = GetDelegate(PacketCommandAvatar, 2)) {
        d->OnRecvAvatarResInfo(nullptr);
    } else {
        CAutoUnlock hold(lock_);
        delegate_ = nullptr;
    }
    if (impl_->GetGeneration() == handling_) {
        done_ = true;
    }
}

// ---- frame update ----

void SocketManagerBase::tick(float dt) {
    HandleReceived();
    if (accepted_) {
        accepted_ = false;
        SendPacket(currentPacket_);
        connecting_ = 0;
    }
    if (done_) {
        done_ = false;
        {
            CAutoUnlock hold(lock_);
            delegate_ = nullptr;  // an answer of the finished request's kind that came late
        }
        Disconnect();
        delete currentPacket_;
        currentPacket_ = nullptr;
        connecting_ = 0;
        SendQuePacket();
    }
    // A manager whose creator has released it is held only by the scheduler (which also holds it
    // for the length of this call). Once it has nothing left to do it unschedules itself, which
    // releases and destroys it. The count is checked again outside any callback, where the
    // scheduler's reference and the check's own are the only ones left.
    if (currentPacket_ == nullptr && packetQueue_.empty() && getReferenceCount() <= 2) {
        engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
        engine::RefPtr<SocketManagerBase> self(this);
        scheduler->performInEngineThread([self, scheduler] {
            if (self->getReferenceCount() == 2 && self->currentPacket_ == nullptr &&
                self->packetQueue_.empty()) {
                scheduler->unschedule(&SocketManagerBase::tick, self.get());
            }
        });
    }
}
