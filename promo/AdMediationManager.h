#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

class AppBase;

namespace engine {
struct HttpResponse;
class PlistValue;
}  // namespace engine

// Which ad network the host's banner shows, and in which order networks are tried, from the ad
// settings file downloaded once per run ("/tallgrass/ad_info/" + the "AdMediationFileName" text)
// and kept in the cache folder. It also holds the title page's cross-promotion type, the weighted
// tables for random rotation and pop-up ads, and the record's run-only ad flags.
//
// Owned by AppBase (made by its constructor, Init at launch), ticked by LayerBase::tick; it never
// schedules itself. Engine thread only; the HTTP completion arrives on the engine thread too.
class AdMediationManager : public engine::Ref {
public:
    enum State : int {
        StateIdle = 0,             // a network has been selected
        StateSettingDownload = 1,  // tickStateInitSettingDownload
        StateWaitDownload = 2,     // waiting for the HTTP response
        StateLoadSetting = 3,      // tickStateLoadSetting
        StateSelectAd = 4,         // tickStateSelectAd
    };

    // The network the host knows without any settings.
    static constexpr const char* kDefaultNetwork = "performEventAdMob";
    // With at most one network, the selection waits this long before it starts again.
    static constexpr float kSelectRetry = 5.0f;

    AdMediationManager();
    ~AdMediationManager() override;

    // The running application, the default network, and a fresh download.
    void Init();
    void tick(float dt);

    // The next network; selects it unless the settings are still on their way.
    void RotateAd();
    // A weighted random network when random rotation is on (select: and select it); otherwise,
    // with select, RotateAd.
    void RotateAdRandom(bool select);
    bool IsEnableRotateAd() const { return adFuncs.size() > 1; }
    // Back to the first network, and the settings downloaded again.
    void ResetRollover();
    // A weighted random pop-up ad type, -1 without any.
    int GetRandomPopupAdType();
    void RotateAdPopup();
    // True with the chance "resumePopupAdRate" percent.
    bool IsEnablePopupAdRandom() const;

    int GetTitleAdType() const { return titleAdType; }
    int GetState() const { return state; }
    int GetCurrentAd() const { return currentAd; }
    const std::vector<std::string>& GetAdFuncs() const { return adFuncs; }
    const std::vector<int>& GetRotationTable() const { return rotationTable; }
    const std::vector<int>& GetPopupTable() const { return popupTable; }
    int GetPopupIndex() const { return popupIndex; }
    int GetResumePopupAdRate() const { return resumePopupAdRate; }
    bool IsEnableRotateAdRandom() const { return enableRotateAdRandom; }

private:
    void tickStateInitSettingDownload();
    void tickStateLoadSetting();
    void tickStateSelectAd(float dt);
    void OnDownloaded(const engine::HttpResponse& response);
    // Takes the settings file's values; false (why set) when the file is refused whole.
    bool LoadSetting(const engine::PlistValue& root, std::string& why);
    std::string FileName() const;

    AppBase* app = nullptr;
    std::vector<std::string> adFuncs;
    std::vector<int> rotationTable;
    std::vector<int> popupTable;
    int state = StateIdle;
    int currentAd = 0;
    int popupIndex = 0;
    int resumePopupAdRate = 0;
    int titleAdType = 0;
    float selectWait = 0.0f;
    bool enableRotateAdRandom = false;

    // A completion finds its manager only while it lives and only for the request in hand.
    std::shared_ptr<char> aliveToken = std::make_shared<char>();
    uint64_t requestId = 0;
};
