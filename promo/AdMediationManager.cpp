/*
 * Chooses the host's ad network with a small state machine stepped by tick: download the settings
 * file, wait, load it from the cache folder, then hand the current network's name to the host and
 * rest. A failed download or load falls through to the next step, so an older cached file or the
 * default network can still be used. RotateAd and RotateAdRandom move currentAd and wake the
 * selection step, which brings a position outside adFuncs back to 0.
 */
#include "promo/AdMediationManager.h"

#include <map>
#include <utility>

#include "engine/services/HttpClient.h"
#include "engine/services/PlistReader.h"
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
    // Offline the download is passed over, and the loading step uses whatever copy an earlier run
    // left in the cache folder.
    if (app == nullptr || !app->IsInternetConnection()) {
        state = StateLoadSetting;
        return;
    }
    const std::string name = FileName();
    engine::HttpRequest request;
    request.url = promo::DownloadBaseUrl(setting::kAdInfoHost, kAdInfoPath) + name;
    request.tag = name;
    // ResetRollover can start a second request while the first is under way; the higher id then
    // makes the first completion do nothing. The expiry test has to come first, because requestId_
    // belongs to the manager.
    const uint64_t id = ++requestId_;
    std::weak_ptr<char> alive = alive_;
    request.onComplete = [this, alive, id](const engine::HttpResponse& response) {
        if (!alive.expired() && id == requestId_) {
            OnDownloaded(response);
        }
    };
    // Set before sending, because OnDownloaded ignores a response in other states.
    state = StateWaitDownload;
    engine::HttpClient::getInstance()->send(std::move(request));
}

void AdMediationManager::OnDownloaded(const engine::HttpResponse& response) {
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
    // Moving on first means each early return below still leads to the selection step, with the
    // default network or the list loaded before.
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
    if (const auto root = engine::PlistReader::readDictionary(caches + "/" + name)) {
        LoadSetting(*root);
    }
}

// Keys absent from the file leave the earlier values in place, and an absent or empty array leaves
// its tables alone. The caller has already checked app.
void AdMediationManager::LoadSetting(const engine::PlistValue& root) {
    const engine::PlistValue* networks = root.find("root");
    if (networks != nullptr && networks->isArray() && networks->size() > 0) {
        adFuncs.clear();
        rotationTable.clear();
        // Counts the disabled entries met so far, to turn a file index into a position in adFuncs.
        // With indexes 0, 1, 2 and 1 disabled, entry 2 gets position 1, the second of the two
        // names kept. This holds for entries listed in rising order from 0 without gaps.
        int disabled = 0;
        std::map<int, std::string> byIndex;
        for (const engine::PlistValue& entry : networks->items()) {
            const std::string* enable = entry.findText("enable");
            if (enable != nullptr && !promo::PlistBool(*enable)) {
                ++disabled;
                continue;
            }
            const std::string* index = entry.findText("index");
            if (index == nullptr) {
                continue;
            }
            const int position = promo::PlistInt(*index);
            if (const std::string* func = entry.findText("func")) {
                byIndex.emplace(position, *func);  // the first entry of an index wins
            }
            if (const std::string* rate = entry.findText("rate")) {
                const int weight = promo::PlistInt(*rate);
                // The weight is the number of copies: rates 3 and 1 give four slots, three of them
                // for the first network. Zero or less adds none.
                for (int i = 0; i < weight; ++i) {
                    rotationTable.push_back(position - disabled);
                }
            }
        }
        // The map hands the names over by rising index, whatever their order in the file.
        for (auto& [position, func] : byIndex) {
            adFuncs.push_back(func);
        }
    }

    CSettings* settings = app->GetSetting();
    if (const std::string* type = root.findText("titleAdType")) {
        titleAdType = promo::PlistInt(*type);
        // The icon ad needs the record's flag as it was before this file's own flags below.
        if (titleAdType == 1 && !app->IsEnableIconAdView()) {
            titleAdType = 0;
        }
    }
    if (settings != nullptr) {
        bool changed = false;
        if (const std::string* text = root.findText("enableGameFeat")) {
            const bool value = promo::PlistBool(*text);
            changed |= settings->enableGameFeat != value;
            settings->enableGameFeat = value;
        }
        if (const std::string* text = root.findText("enableIMobileIconAd")) {
            const bool value = promo::PlistBool(*text);
            changed |= settings->enableIMobileIconAd != value;
            settings->enableIMobileIconAd = value;
        }
        if (const std::string* text = root.findText("timeAdRefreshTime")) {
            const int value = promo::PlistInt(*text);
            changed |= settings->timeAdRefreshTime != value;
            settings->timeAdRefreshTime = value;
        }
        if (changed) {
            settings->Save();
        }
    }
    if (const std::string* text = root.findText("enableRotateAdRandom")) {
        enableRotateAdRandom = promo::PlistBool(*text);
    }
    if (const std::string* text = root.findText("resumePopupAdRate")) {
        resumePopupAdRate = promo::PlistInt(*text);
    }
    const engine::PlistValue* popups = root.find("popupAd");
    if (popups != nullptr && popups->isArray() && popups->size() > 0) {
        popupTable.clear();
        for (const engine::PlistValue& entry : popups->items()) {
            const std::string* type = entry.findText("type");
            const std::string* rate = entry.findText("rate");
            if (type == nullptr || rate == nullptr) {
                continue;
            }
            const int value = promo::PlistInt(*type);
            const int weight = promo::PlistInt(*rate);
            for (int i = 0; i < weight; ++i) {
                popupTable.push_back(value);
            }
        }
    }
    // Draws a starting position when random rotation is on; false leaves the state alone, which is
    // already StateSelectAd.
    RotateAdRandom(false);
}

// With three networks, position 3 is set to 0 here and the first network is selected on the next
// tick. With one, position 1 also returns to 0, but selectWait then holds the selection back for
// kSelectRetry seconds. An empty list repeats that wait without selecting.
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
    currentAd = 0;
    if (n <= 1) {
        selectWait = kSelectRetry;
    }
}

// The position is not wrapped here; tickStateSelectAd does that. While the settings are on their
// way only the position moves, so the download steps are not skipped.
void AdMediationManager::RotateAd() {
    ++currentAd;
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

// The old networks and tables stay in place until a new file is loaded.
void AdMediationManager::ResetRollover() {
    currentAd = 0;
    state = StateSettingDownload;
}

int AdMediationManager::GetRandomPopupAdType() {
    if (popupTable.empty()) {
        return -1;
    }
    popupIndex = promo::RandomIndex(static_cast<int>(popupTable.size()));
    return popupTable[popupIndex];
}

void AdMediationManager::RotateAdPopup() {
    ++popupIndex;
    if (popupIndex >= static_cast<int>(popupTable.size())) {
        popupIndex = 0;
    }
}

bool AdMediationManager::IsEnablePopupAdRandom() const {
    // RandomIndex(100) gives 0 to 99, so a rate of 30 passes for 30 of the 100 values, 0 never
    // passes and 100 always does.
    return promo::RandomIndex(100) < resumePopupAdRate;
}
