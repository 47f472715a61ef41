/*
 * Keeps a local copy of the app lists and their icons, and answers questions about the apps in
 * them. Each tick does at most one step: the list files are fetched one after another, read from
 * the cache into appInfos, and then each entry's icon is compared with its digest and fetched if
 * it differs. Requests put the machine in a waiting state that only OnDownloaded ends, so one
 * download is in hand at a time. The queries take positions in appInfos, which hold only until the
 * lists are read again.
 */
#include "promo/CAppInfoDownloadManager.h"

#include <ctime>
#include <utility>

#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/services/PlistReader.h"
#include "promo/AppListFile.h"
#include "promo/PromoShared.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "shell/FormatText.h"
#include "shell/Native.h"

namespace {

constexpr const char* kAppInfoPath = "/tallgrass/app_info/";
constexpr const char* kHdMark = "-hd";
// One second short of a day, because the test in IsEnableDownload is "greater than": 86399 seconds
// is still too early, 86400 is enough.
constexpr long kDaySeconds = 86399;

// Names the icon both on the server and in the cache, so it must agree with what
// GetAppIconFileNameCore builds without a prefix or the hd mark.
std::string IconFileName(const std::string& index) {
    return "app_icon_" + index + ".png";
}

// Every "-hd" taken out of name.
std::string WithoutHd(std::string name) {
    for (size_t at = name.find(kHdMark); at != std::string::npos; at = name.find(kHdMark, at)) {
        // The 3 is the length of kHdMark; the two have to change together.
        name.erase(at, 3);
    }
    return name;
}

}  // namespace

CAppInfoDownloadManager::CAppInfoDownloadManager() = default;

CAppInfoDownloadManager::~CAppInfoDownloadManager() = default;

void CAppInfoDownloadManager::Init() {
    // The order here is the order of the downloads and also of the entries in appInfos.
    listFiles = {"app_info_list_old.txt", "app_info_list.txt"};
    app = AppBase::GetInstance();
    settings = app != nullptr ? app->GetSetting() : nullptr;
    // A restart may come while a request is still out; the new number makes RequestDownload's
    // completion ignore that answer.
    ++runId;
    pendingIcons = 0;
    state = StateInit;
}

void CAppInfoDownloadManager::tick(float) {
    switch (static_cast<State>(state)) {
        case StateIdle:
        case StateWaitList:
        case StateWaitIcon:
            break;
        case StateInit:
            tickStateInit();
            break;
        case StateInitListDownload:
            tickStateInitListDownload();
            break;
        case StateInitReadInfo:
            tickStateInitReadInfo();
            break;
        case StateInitDownload:
            tickStateInitDownload();
            break;
        case StateSetDownloadQue:
            tickStateSetDownloadQue();
            break;
    }
}

// ---- states ----------------------------------------------------------------------------------

void CAppInfoDownloadManager::tickStateInit() {
    if (app == nullptr || !app->IsInternetConnection()) {
        state = StateInitReadInfo;
        return;
    }
    appInfos.clear();
    // The lists of an earlier run serve the queries while the new ones are on their way.
    LoadCachedLists();
    listQueue = listFiles;
    state = StateInitListDownload;
}

void CAppInfoDownloadManager::tickStateInitListDownload() {
    if (listQueue.empty()) {
        state = StateInitReadInfo;
        return;
    }
    // Taken as a copy, since the erase below would leave a reference to the front element pointing
    // at something else.
    const std::string name = listQueue.front();
    listQueue.erase(listQueue.begin());
    state = StateWaitList;
    RequestDownload(BaseUrl(), name);
}

void CAppInfoDownloadManager::tickStateInitReadInfo() {
    // Online, tickStateInit has already filled the vector from the older files; without the clear
    // each app would appear twice.
    appInfos.clear();
    LoadCachedLists();
    state = StateInitDownload;
}

void CAppInfoDownloadManager::tickStateInitDownload() {
    // Ends without recording a time, so a run that found no apps does not hold back the next
    // download for a day.
    if (appInfos.empty()) {
        state = StateIdle;
        return;
    }
    iconPos = 0;
    iconAttempts = 0;
    state = StateSetDownloadQue;
}

void CAppInfoDownloadManager::tickStateSetDownloadQue() {
    if (iconPos < static_cast<int>(appInfos.size())) {
        const AppDownloadInfo* entry = appInfos[iconPos];
        std::string dst;
        GetDstPath(dst);
        std::string digest;
        if (app != nullptr) {
            // After a download the state comes back here for the same entry, so this digest check
            // also judges the file just written. A missing match leads to another request until
            // the attempts run out.
            app->GetMD5String(dst + "/" + IconFileName(entry->index), digest);
        }
        // One entry a frame. An icon the server cannot supply matching is passed over after a
        // few tries rather than asked for on every frame of the run.
        if ((!digest.empty() && digest == entry->md5) || iconAttempts >= kMaxIconAttempts) {
            ++iconPos;
            iconAttempts = 0;
            return;
        }
        ++iconAttempts;
        ++pendingIcons;
        state = StateWaitIcon;
        RequestDownload(BaseUrl(), IconFileName(entry->index));
        return;
    }
    // Reached when each entry has been matched or passed over. IsEnableDownload counts the day
    // from this time.
    if (settings != nullptr) {
        settings->timeAppInfoDownload = static_cast<int>(std::time(nullptr));
        settings->Save();
    }
    state = StateIdle;
}

void CAppInfoDownloadManager::OnDownloaded(const engine::HttpResponse& response) {
    if (state == StateWaitList) {
        if (response.succeeded) {
            WriteDownload(response);
        }
        // A failed list is not asked for again in this run; the cached copy, if there is one, is
        // read in its place.
        state = StateInitListDownload;
    } else if (state == StateWaitIcon) {
        --pendingIcons;
        if (response.succeeded) {
            WriteDownload(response);
        }
        // A failed icon goes back to the same step as a good one, where its attempt has already
        // been counted.
        if (pendingIcons <= 0) {
            pendingIcons = 0;
            state = StateSetDownloadQue;
        }
    }
}

// ---- files -----------------------------------------------------------------------------------

void CAppInfoDownloadManager::WriteDownload(const engine::HttpResponse& response) {
    std::string dst;
    GetDstPath(dst);
    if (app == nullptr || dst.empty() || response.tag.empty()) {
        return;
    }
    std::string folder = dst;
    std::string name = response.tag;
    // A name with the mark goes to the hd folder without it: "app_icon_5-hd.png" is written as
    // "hd/app_icon_5.png".
    if (name.find(kHdMark) != std::string::npos) {
        folder = dst + "/hd";
        name = WithoutHd(name);
    }
    engine::FileUtils::getInstance()->createDirectory(folder);
    app->WriteFile(folder, name, response.body.data(), response.body.size());
}

void CAppInfoDownloadManager::LoadCachedLists() {
    std::string dst;
    GetDstPath(dst);
    if (dst.empty()) {
        return;
    }
    for (const std::string& file : listFiles) {
        const std::string path = dst + "/" + file;
        if (!engine::FileUtils::getInstance()->isFileExist(path)) {
            continue;
        }
        // Fresh for each file, so a refused list adds nothing while the other one is still loaded.
        std::vector<AppListEntry> entries;
        std::string why = "not a property list dictionary";
        const auto list = engine::PlistReader::readDictionary(path);
        if (!list || !AppListFile::Read(*list, entries, why)) {
            // Read again at the next launch it would fail again, offline too.
            promo::SetAsideFile(path, why);
            continue;
        }
        for (AppListEntry& item : entries) {
            auto* entry = new AppDownloadInfo;
            entry->groupType = item.groupType;
            // Copied before appId is moved from below; in the other order the scheme could end up
            // empty.
            entry->urlScheme = item.appId;
            entry->index = std::move(item.index);
            entry->appId = std::move(item.appId);
            entry->md5 = std::move(item.md5);
            appInfos.pushBack(entry);
            // The vector holds its own reference, so the one from new is given up here.
            entry->release();
        }
    }
}

std::string CAppInfoDownloadManager::BaseUrl() const {
    return promo::DownloadBaseUrl(setting::kAppInfoHost, kAppInfoPath);
}

void CAppInfoDownloadManager::RequestDownload(const std::string& base, const std::string& name) {
    engine::HttpRequest request;
    request.url = base + name;
    // The tag comes back with the response and is the file name that WriteDownload uses.
    request.tag = name;
    std::weak_ptr<char> alive = aliveToken;
    const uint64_t run = runId;
    // The token is tested before runId, which is a member and cannot be read after the manager is
    // destroyed.
    request.onComplete = [this, alive, run](const engine::HttpResponse& response) {
        if (!alive.expired() && run == runId) {
            OnDownloaded(response);
        }
    };
    engine::HttpClient::getInstance()->send(std::move(request));
}

// ---- queries ---------------------------------------------------------------------------------

void CAppInfoDownloadManager::GetAppInfo(int i, std::string& index, std::string& appId) const {
    // Out of range, both strings keep what the caller had in them.
    if (i < 0 || i >= GetAppInfoCount()) {
        return;
    }
    index = appInfos[i]->index;
    appId = appInfos[i]->appId;
}

void CAppInfoDownloadManager::GetAppURL(int i, std::string& out) const {
    if (app == nullptr || i < 0 || i >= GetAppInfoCount()) {
        return;
    }
    std::string format;
    app->GetAppStoreLinkFormat(0, format);
    out = FormatText(format, {appInfos[i]->appId});
}

void CAppInfoDownloadManager::GetURLScheme(int i, std::string& out) const {
    if (i >= 0 && i < GetAppInfoCount()) {
        out = appInfos[i]->urlScheme;
    }
}

bool CAppInfoDownloadManager::IsInstalledApp(int i) const {
    if (app == nullptr || i < 0 || i >= GetAppInfoCount()) {
        return false;
    }
    return app->IsInstalledApp(appInfos[i]->urlScheme);
}

void CAppInfoDownloadManager::GetDstPath(std::string& out) const {
    std::string caches;
    if (app != nullptr) {
        app->GetCachesPath(caches);
    }
    // Without a cache folder there is no app-info folder (never one at the root).
    out = caches.empty() ? std::string() : caches + "/app_info";
}

void CAppInfoDownloadManager::GetAppIconFileNameCore(const std::string& index, std::string& out,
                                                     bool hd, const std::string& prefix) const {
    std::string dst;
    GetDstPath(dst);
    // For index "12" with no prefix and no mark this ends in "/app_icon_12.png". Without a cache
    // folder the path would start at the root, so callers that need a real file check GetDstPath
    // first.
    out = dst + "/" + prefix + "app_icon_" + index + (hd ? kHdMark : "") + ".png";
}

void CAppInfoDownloadManager::GetAppIconFileName(int i, std::string& out) const {
    if (i < 0 || i >= GetAppInfoCount()) {
        return;
    }
    // The resource directory of the file utilities is empty in this game.
    GetAppIconFileNameCore(appInfos[i]->index, out, false, "");
}

// Fills out with positions in appInfos, not with the "index" texts, ready for the other queries. A
// negative group takes entries of any group, and out is empty when there is no cache folder.
void CAppInfoDownloadManager::GetAppInfoIndex(std::vector<int>& out, bool skipInstalled,
                                              int group) const {
    out.clear();
    if (app == nullptr) {
        return;
    }
    std::string dst;
    GetDstPath(dst);
    if (dst.empty()) {
        return;
    }
    for (int i = 0; i < GetAppInfoCount(); ++i) {
        if (group >= 0 && appInfos[i]->groupType != group) {
            continue;
        }
        std::string icon;
        GetAppIconFileName(i, icon);
        // Only the presence of the icon counts here, not its digest, so an older icon still lets
        // its app be listed.
        if (!app->IsFileExist(icon)) {
            continue;
        }
        if (skipInstalled && IsInstalledApp(i)) {
            continue;
        }
        out.push_back(i);
    }
}

void CAppInfoDownloadManager::GetEnableAppInfoIndex(std::vector<int>& out, int group) const {
    GetAppInfoIndex(out, true, group);
}

// Builds the whole list just to count it, with a file check for each entry, so the result is
// better kept than asked for on every frame.
int CAppInfoDownloadManager::GetEnableAppInfoCount() const {
    std::vector<int> list;
    GetEnableAppInfoIndex(list, -1);
    return static_cast<int>(list.size());
}

bool CAppInfoDownloadManager::IsEnableDownload() const {
    if (app == nullptr || settings == nullptr || !app->IsInternetConnection()) {
        return false;
    }
    // A record whose time is still 0 is far more than a day old, so the download is allowed.
    return static_cast<long>(std::time(nullptr)) - settings->timeAppInfoDownload > kDaySeconds;
}
