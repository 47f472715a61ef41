/*
 * Runs a small state machine that fetches the ad settings, applies them and tells the host which
 * network to show. Init or ResetRollover starts it, and each tick then does at most one step, from
 * download through wait and load to selection, where it rests until a rotation asks for another
 * network. Being offline or failing to download leads on to the cached copy, and without a usable
 * one the networks already held stay in use. currentAd may run out of range between ticks; the
 * selection step brings it back.
 */
#include "promo/AdMediationManager.h"

#include <utility>

#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/services/PlistReader.h"
#include "promo/AdSettingFile.h"
#include "promo/PromoShared.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "shell/Native.h"

namespace {

constexpr const char* kAdInfoPath = "/tallgrass/ad_info/";

}  // namespace

AdMediationManager::AdMediationManager() = default;

AdMediationManager::~AdMediationManager() = default;

void AdMediationManager::Init() {
    app = AppBase::GetInstance();
    // One built-in network gives the selection something to show when no settings can be loaded.
    adFuncs = {kDefaultNetwork};
    state = StateSettingDownload;
}

void AdMediationManager::tick(float dt) {
    switch (static_cast<State>(state)) {
        case StateIdle:
        case StateWaitDownload:
            break;
        case StateSettingDownload:
            tickStateInitSettingDownload();
            break;
        case StateLoadSetting:
            tickStateLoadSetting();
            break;
        case StateSelectAd:
            tickStateSelectAd(dt);
            break;
    }
}

std::string AdMediationManager::FileName() const {
    std::string name;
    if (app != nullptr) {
        app->GetString("AdMediationFileName", name);
    }
    return name;
}

void AdMediationManager::tickStateInitSettingDownload() {
    if (app == nullptr || !app->IsInternetConnection()) {
        state = StateLoadSetting;
        return;
    }
    const std::string name = FileName();
    engine::HttpRequest request;
    request.url = promo::DownloadBaseUrl(setting::kAdInfoHost, kAdInfoPath) + name;
    request.tag = name;
    // A new number makes the completion of an earlier request stale.
    const uint64_t id = ++requestId;
    std::weak_ptr<char> alive = aliveToken;
    // The token is tested first because requestId is itself a member and cannot be read once the
    // manager is gone.
    request.onComplete = [this, alive, id](const engine::HttpResponse& response) {
        if (!alive.expired() && id == requestId) {
            OnDownloaded(response);
        }
    };
    // Set before send, so that a completion delivered from inside send would find the waiting
    // state and its own change of state would not be overwritten.
    state = StateWaitDownload;
    engine::HttpClient::getInstance()->send(std::move(request));
}

void AdMediationManager::OnDownloaded(const engine::HttpResponse& response) {
    // ResetRollover can leave the wait while the old request still carries the current number; its
    // answer is dropped here and the next tick asks again.
    if (state != StateWaitDownload) {
        return;
    }
    std::string caches;
    app->GetCachesPath(caches);
    // A failed or cut download writes nothing, so the older cached copy stays whole.
    if (response.succeeded && !caches.empty() && !response.tag.empty()) {
        app->WriteFile(caches, response.tag, response.body.data(), response.body.size());
    }
    state = StateLoadSetting;
}

void AdMediationManager::tickStateLoadSetting() {
    // Moved on first, so that each early return below still ends in a selection from the networks
    // already held.
    state = StateSelectAd;
    if (app == nullptr) {
        return;
    }
    std::string caches;
    app->GetCachesPath(caches);
    const std::string name = FileName();
    if (caches.empty() || name.empty()) {
        return;
    }
    const std::string path = caches + "/" + name;
    if (!engine::FileUtils::getInstance()->isFileExist(path)) {
        return;
    }
    std::string why = "not a property list dictionary";
    const auto root = engine::PlistReader::readDictionary(path);
    if (!root || !LoadSetting(*root, why)) {
        // Read again at the next launch it would fail again, offline too.
        promo::SetAsideFile(path, why);
    }
}

bool AdMediationManager::LoadSetting(const engine::PlistValue& root, std::string& why) {
    // Nothing of a refused file is taken: the defaults or the last settings stay.
    AdSettingFile file;
    if (!AdSettingFile::Read(root, file, why)) {
        return false;
    }
    if (file.hasNetworks) {
        // Replaced together, because the rotation table holds positions in adFuncs and would point
        // at the wrong networks beside another list.
        adFuncs = std::move(file.funcs);
        rotationTable = std::move(file.rotationTable);
    }
    CSettings* settings = app->GetSetting();
    if (file.titleAdType) {
        titleAdType = *file.titleAdType;
        // The icon ad needs the record's flag as it was before this file's own flags below.
        if (titleAdType == 1 && !app->IsEnableIconAdView()) {
            titleAdType = 0;
        }
    }
    if (settings != nullptr) {
        bool changed = false;
        if (file.enableGameFeat) {
            changed |= settings->enableGameFeat != *file.enableGameFeat;
            settings->enableGameFeat = *file.enableGameFeat;
        }
        if (file.enableIMobileIconAd) {
            changed |= settings->enableIMobileIconAd != *file.enableIMobileIconAd;
            settings->enableIMobileIconAd = *file.enableIMobileIconAd;
        }
        if (file.timeAdRefreshTime) {
            changed |= settings->timeAdRefreshTime != *file.timeAdRefreshTime;
            settings->timeAdRefreshTime = *file.timeAdRefreshTime;
        }
        // The record is written only when a flag really differs, not at every load of the same
        // file.
        if (changed) {
            settings->Save();
        }
    }
    if (file.enableRotateAdRandom) {
        enableRotateAdRandom = *file.enableRotateAdRandom;
    }
    if (file.resumePopupAdRate) {
        resumePopupAdRate = *file.resumePopupAdRate;
    }
    if (file.hasPopups) {
        popupTable = std::move(file.popupTable);
    }
    // Moves only currentAd, since the caller has already set StateSelectAd. With random rotation
    // off, the position stays as it was.
    RotateAdRandom(false);
    return true;
}

void AdMediationManager::tickStateSelectAd(float dt) {
    if (selectWait > 0.0f) {
        selectWait -= dt;
        return;
    }
    selectWait = 0.0f;
    const int n = static_cast<int>(adFuncs.size());
    // A negative position (a negative "index" in the file) is out of range like one past the end.
    if (currentAd >= 0 && currentAd < n) {
        state = StateIdle;
        if (app != nullptr) {
            app->SelectViewAd(adFuncs[currentAd]);
        }
        return;
    }
    // Back to the first network. With three networks, RotateAd turns position 2 into 3, this tick
    // makes it 0 and the next tick selects it. With a single network the retry wait comes in
    // between.
    currentAd = 0;
    if (n <= 1) {
        selectWait = kSelectRetry;
    }
}

void AdMediationManager::RotateAd() {
    ++currentAd;
    // While the settings are being fetched or loaded only the position moves; going to the
    // selection now would skip the load.
    if (state != StateSettingDownload && state != StateWaitDownload && state != StateLoadSetting) {
        state = StateSelectAd;
    }
}

void AdMediationManager::RotateAdRandom(bool select) {
    if (enableRotateAdRandom && !rotationTable.empty()) {
        currentAd = rotationTable[promo::RandomIndex(static_cast<int>(rotationTable.size()))];
        if (select) {
            state = StateSelectAd;
        }
    } else if (select) {
        RotateAd();
    }
}

void AdMediationManager::ResetRollover() {
    currentAd = 0;
    state = StateSettingDownload;
}

int AdMediationManager::GetRandomPopupAdType() {
    if (popupTable.empty()) {
        return -1;
    }
    // Values stand in the table as often as their rate, so an even draw over the positions is a
    // weighted draw over the types.
    popupIndex = promo::RandomIndex(static_cast<int>(popupTable.size()));
    return popupTable[popupIndex];
}

void AdMediationManager::RotateAdPopup() {
    ++popupIndex;
    // With an empty table the size is 0, so the index returns to 0 here as well.
    if (popupIndex >= static_cast<int>(popupTable.size())) {
        popupIndex = 0;
    }
}

bool AdMediationManager::IsEnablePopupAdRandom() const {
    // The draw covers 0 to 99, so a rate of 30 passes for 0 to 29, and a rate of 0 never passes.
    return promo::RandomIndex(100) < resumePopupAdRate;
}
