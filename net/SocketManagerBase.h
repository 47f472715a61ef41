#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "net/CLockUtil.h"
#include "net/CPacketBase.h"
#include "net/SocketManagerDelegate.h"

class CSettings;
class PacketQueInfo;
class SocketManagerImpl;

// Runs the game's requests to the game server one at a time: each is queued, gets a fresh
// connection, is written once the server's greeting arrives, and its answer is stored in the
// player record and passed to the delegate that asked. The receive thread only queues whole
// packets; the frame update (registered with the engine scheduler) handles them, so the record and
// the delegates are only touched on the engine thread.
class SocketManagerBase : public engine::Ref {
public:
    // What an answer may add, at most what the pages show: the ranking's top three and ten
    // around the player, a round's three support items, the friend ranking's seven friends and
    // the player. Records beyond are refused: a hostile server could otherwise grow the saved
    // record for good.
    static constexpr size_t kRankingRecordsMax = 13;
    static constexpr size_t kSupportRecordsMax = 3;
    static constexpr size_t kAvatarInfoRecordsMax = 8;

    ~SocketManagerBase() override;

    // ---- requests (engine thread) ----
    void MakeNewAccount();
    void SendAvatarInfo();
    void ReqCheckFriendID(const char* friendID, SocketManagerDelegate* delegate);
    void AvatarReqInfo(const std::vector<std::string>& friendIDs, SocketManagerDelegate* delegate);
    void ReqRanking(SocketManagerDelegate* delegate);
    void SendScore(int score);
    void SendAppIconClick(int screenType, int appNo);
    // The item the player lends; nothing offline or without an account.
    void SendSupportItem(int item);

    bool IsStateIdle() const { return connecting_.load() == 0; }
    // Online (host bridge) and idle.
    bool IsEnableConnect() const;
    // The delegate hears nothing more; its requests not yet started are dropped.
    void Cancel(SocketManagerDelegate* delegate);
    // Drops every delegate, every queued request and the request in hand (closing its connection
    // at once); a request made right after it runs.
    void CancelAll();

    // The frame update: handles what arrived, writes the request once greeted, closes a finished
    // connection and starts the next request.
    void tick(float dt);

    // Number of the current connection; reports tagged with another are ignored.
    uint64_t GetConnectionGeneration() const;

    // ---- from the receive thread (through SocketManagerImpl) ----
    void PostPacket(uint64_t generation, const unsigned char* data, long length);
    void PostDisconnect(uint64_t generation);

    // The game server's address: the host bridge's "GameServerHost" and "GameServerPort"
    // settings (defaults 127.0.0.1 and 10002).
    static std::string ServerHost();
    static int ServerPort();

protected:
    // record: the player record (not owned).
    explicit SocketManagerBase(CSettings* record);

    virtual void OnRecv(unsigned char* packet, long length);
    virtual void OnRecvScore(unsigned char* packet, long length, int type);
    virtual void OnRecvGame(unsigned char* packet, long length, int type);
    void OnRecvSystem(unsigned char* packet, long length, int type);
    void OnRecvAvatar(unsigned char* packet, long length, int type);
    void OnDisconnect();

    void AddSendQuePacket(CPacketBase* packet, SocketManagerDelegate* delegate);
    void SendQuePacket();
    void SendPacket(CPacketBase* packet);
    // The request in hand's delegate, registered for the answer to that request only.
    void AddDelegate(SocketManagerDelegate* delegate, uint32_t command, uint32_t type);
    // The request in hand's delegate when it waits for an answer of this command and type (its
    // registration ends here); null otherwise.
    SocketManagerDelegate* GetDelegate(uint32_t command, uint32_t type);
    void Connect(const std::string& host, int port);
    void Disconnect();
    // A reply was handled: the connection may close.
    void AnswerHandled();

    CSettings* settings_;
    SocketManagerImpl* impl_;
    CPacketBase* currentPacket_ = nullptr;
    // One registration at most: requests run one at a time, and a request's registration ends
    // with its connection, so an answer never reaches a screen that asked for something else.
    SocketManagerDelegate* delegate_ = nullptr;
    int32_t delegateKey_ = 0;
    std::list<PacketQueInfo*> packetQueue_;
    CLockUtil* lock_;
    std::atomic<int32_t> connecting_{0};
    std::atomic<bool> accepted_{false};
    std::atomic<bool> done_{false};

private:
    struct Received {
        uint64_t generation;
        bool disconnect;
        std::vector<unsigned char> packet;
    };
    void HandleReceived();

    // Generation of the connection whose report is being handled (engine thread only).
    uint64_t handling_ = 0;

    std::mutex inboxMutex_;
    std::deque<Received> inbox_;
};
