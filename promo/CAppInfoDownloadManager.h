#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RefVector.h"
#include "promo/AppDownloadInfo.h"

class AppBase;
class CSettings;

namespace engine {
struct HttpResponse;
}  // namespace engine

// The maker's other apps: downloads the two list files and one icon per app from
// "/tallgrass/app_info/" into "<caches>/app_info", checks every cached icon against the list's
// MD5, and answers which apps can be offered (icon present, app not installed).
//
// Owned by AppBase (made by its constructor, Init at launch), ticked by LayerBase::tick; it never
// schedules itself. Engine thread only; HTTP completions arrive on the engine thread too.
class CAppInfoDownloadManager : public engine::Ref {
public:
    enum State : int {
        StateIdle = 0,
        StateInit = 1,              // tickStateInit
        StateInitListDownload = 2,  // tickStateInitListDownload
        StateWaitList = 3,          // waiting for a list file
        StateInitReadInfo = 4,      // tickStateInitReadInfo
        StateInitDownload = 5,      // tickStateInitDownload
        StateWaitIcon = 6,          // waiting for an icon
        StateSetDownloadQue = 7,    // tickStateSetDownloadQue
    };

    // Icon requests for one entry after which it is passed over for this run when the server
    // still has no matching icon.
    static constexpr int kMaxIconAttempts = 3;

    CAppInfoDownloadManager();
    ~CAppInfoDownloadManager() override;

    void Init();
    void tick(float dt);

    bool IsStateIdle() const { return state == StateIdle; }
    int GetState() const { return state; }
    int GetAppInfoCount() const { return static_cast<int>(appInfos.size()); }
    // Entry i's index and store identifier; outputs unchanged for an i out of range.
    void GetAppInfo(int i, std::string& index, std::string& appId) const;
    // The store link ("AppURLFormatGoogle") filled with entry i's identifier.
    void GetAppURL(int i, std::string& out) const;
    void GetURLScheme(int i, std::string& out) const;
    bool IsInstalledApp(int i) const;
    // The app-info folder, "<caches>/app_info".
    void GetDstPath(std::string& out) const;
    // "<app-info folder>/<prefix>app_icon_<index>[-hd].png".
    void GetAppIconFileNameCore(const std::string& index, std::string& out, bool hd,
                                const std::string& prefix) const;
    void GetAppIconFileName(int i, std::string& out) const;
    // Positions of appInfos, ascending, in the group (any group when negative) whose icon is
    // cached and, with skipInstalled, whose app is not installed.
    void GetAppInfoIndex(std::vector<int>& out, bool skipInstalled, int group) const;
    void GetEnableAppInfoIndex(std::vector<int>& out, int group) const;
    int GetEnableAppInfoCount() const;
    // Online and more than a day since the record's last finished download.
    bool IsEnableDownload() const;
    // GET base + name, tagged name, answered to this manager.
    void RequestDownload(const std::string& base, const std::string& name);

    const std::vector<std::string>& GetListFiles() const { return listFiles; }

private:
    void tickStateInit();
    void tickStateInitListDownload();
    void tickStateInitReadInfo();
    void tickStateInitDownload();
    void tickStateSetDownloadQue();
    void OnDownloaded(const engine::HttpResponse& response);
    void LoadCachedLists();
    void WriteDownload(const engine::HttpResponse& response);
    std::string BaseUrl() const;

    AppBase* app = nullptr;
    CSettings* settings = nullptr;
    engine::RefVector<AppDownloadInfo> appInfos;
    std::vector<std::string> listFiles;
    std::vector<std::string> listQueue;
    int pendingIcons = 0;
    int state = StateIdle;
    int iconPos = -1;

    int iconAttempts = 0;  // requests made for the entry at iconPos
    // A completion finds its manager only while it lives and only for a request of this run.
    std::shared_ptr<char> aliveToken = std::make_shared<char>();
    uint64_t runId = 0;
};
