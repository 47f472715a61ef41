#include "fuzz/net/AnswerFuzzBody.h"

#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/services/FileUtils.h"
#include "engine/services/UserDefault.h"
#include "fuzz/FuzzInput.h"
#include "net/SocketManager.h"
#include "savedata/CSettings.h"
#include "shell/HostBridge.h"
#include "shell/Native.h"

namespace {

// Offline, so that nothing an answer sets off (the avatar info after an account, the support
// item) opens a connection.
class OfflineHost : public HostBridge {
public:
    bool IsInternetConnection(bool& online) override {
        online = false;
        return true;
    }
};

// Counts what reaches the screen that asked for avatar records.
class AvatarInfoScreen : public SocketManagerDelegate {
public:
    void OnRecvAvatarResInfo(const std::vector<AvatarResInfo>* records) override {
        FUZZ_CHECK(records != nullptr);
        FUZZ_CHECK(records->size() <= SocketManagerBase::kAvatarInfoRecordsMax);
    }
};

// A manager whose next answer of a kind is awaited by a screen, as when a request is in hand.
class FuzzManager : public SocketManager {
public:
    explicit FuzzManager(CSettings* record) : SocketManager(record) {}
    void Await(SocketManagerDelegate* delegate, uint32_t command, uint32_t type) {
        AddDelegate(delegate, command, type);
    }
};

// Writable folder on a memory file system where there is one: every answer saves the record.
void Setup() {
    static const bool ready = [] {
        char shm[] = "/dev/shm/st-fuzz-answers-XXXXXX";
        char tmp[] = "/tmp/st-fuzz-answers-XXXXXX";
        const char* folder = mkdtemp(shm);
        engine::FileUtils::getInstance()->setWritablePath(folder != nullptr ? folder
                                                                            : mkdtemp(tmp));
        return true;
    }();
    (void)ready;
    engine::Director::getInstance()->startAnimation();
}

void Step() {
    engine::Director::getInstance()->step(1.0f / 60);
}

bool SameLists(const CSettings& a, const CSettings& b) {
    if (a.scoreRankingInfo.size() != b.scoreRankingInfo.size() ||
        a.supportInfo.size() != b.supportInfo.size()) {
        return false;
    }
    for (size_t i = 0; i < a.scoreRankingInfo.size(); ++i) {
        const ScoreRankingInfo& x = a.scoreRankingInfo[i];
        const ScoreRankingInfo& y = b.scoreRankingInfo[i];
        if (x.avatarType != y.avatarType || x.score != y.score || x.rank != y.rank ||
            x.friendID != y.friendID || x.nickName != y.nickName) {
            return false;
        }
    }
    for (size_t i = 0; i < a.supportInfo.size(); ++i) {
        const SupportInfo& x = a.supportInfo[i];
        const SupportInfo& y = b.supportInfo[i];
        // A supporter's friend ID is not saved.
        if (x.avatarType != y.avatarType || x.score != y.score || x.item != y.item ||
            x.nickName != y.nickName) {
            return false;
        }
    }
    return a.avatarInfo.accountID == b.avatarInfo.accountID &&
           a.avatarInfo.friendID == b.avatarInfo.friendID;
}

}  // namespace

void FuzzSocketAnswers(const uint8_t* data, size_t size) {
    Setup();
    OfflineHost offline;
    HostBridge* previousHost = InstalledHost();
    InstallHost(&offline);
    // Every run starts from no save at all.
    engine::UserDefault::destroyInstance();
    const std::string path = engine::UserDefault::getInstance()->getXMLFilePath();
    engine::UserDefault::destroyInstance();
    std::remove(path.c_str());
    std::remove((path + ".bak").c_str());
    FuzzInput in(data, size);
    // Kept from run to run: each keeps its names' keys, which are the same every time.
    static CSettings record;
    static CSettings loaded;
    record.InitData();
    record.avatarInfo.friendID = "OWNID234";
    record.avatarInfo.nickName = "Own";
    record.avatarInfo.rankingFriendIDs = {"FRIEND23"};
    AvatarInfoScreen screen;
    auto* manager = new FuzzManager(&record);
    for (int packets = 0; !in.empty() && packets < 16; ++packets) {
        const size_t length = size_t(in.Byte()) << 8 | in.Byte();
        const std::string packet = in.Bytes(length);
        if (packet.empty()) {
            continue;
        }
        manager->Await(&screen, PacketCommandAvatar, 2);
        const size_t supportsBefore = record.supportInfo.size();
        manager->PostPacket(manager->GetConnectionGeneration(),
                            reinterpret_cast<const unsigned char*>(packet.data()),
                            long(packet.size()));
        Step();
        FUZZ_CHECK(record.scoreRankingInfo.size() <= SocketManagerBase::kRankingRecordsMax);
        FUZZ_CHECK(record.supportInfo.size() <=
                   supportsBefore + SocketManagerBase::kSupportRecordsMax);
        for (const SupportInfo& s : record.supportInfo) {
            FUZZ_CHECK(s.friendID.empty() || !record.IsRankingFriendID(s.friendID));
        }
    }
    manager->Cancel(&screen);
    const engine::Ref* seen = manager;
    manager->release();
    // The manager has nothing in hand: its frame update lets it go.
    Step();
    Step();
    FUZZ_CHECK(!engine::Director::getInstance()->getScheduler()->isScheduled(
        static_cast<engine::SEL_SCHEDULE>(&SocketManagerBase::tick), seen));

    record.Save();
    engine::UserDefault::destroyInstance();
    loaded.Load();
    FUZZ_CHECK(SameLists(record, loaded));
    engine::UserDefault::destroyInstance();
    InstallHost(previousHost);
}
