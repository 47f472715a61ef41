#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/GameAppHarness.h"
#include "tests/support/StaticHttpServer.h"

class AdMediationManager;
class CAppInfoDownloadManager;

// The application object on the headless director with the English texts, temporary folders (the
// host's cache folder among them) and a static HTTP server on loopback that both download hosts
// point at, given as "127.0.0.1:<port>" without a scheme, as the settings are.
class PromoTest : public ::testing::Test, protected testing_support::GameAppHarness {
protected:
    static constexpr float kFrame = testing_support::HeadlessDirector::kFrame;

    PromoTest();
    ~PromoTest() override;

    // Makes the application object (fresh record, managers constructed, not initialised).
    void MakeApp();
    AdMediationManager& Ads();
    CAppInfoDownloadManager& AppInfo();

    // Steps frames, ticking both managers as LayerBase::tick does, until pred holds; gives up
    // after `seconds` of wall time (downloads arrive from the HTTP worker).
    bool RunUntil(const std::function<bool()>& pred, double seconds = 10.0);
    // One frame with the managers ticked.
    void Frame(float dt = kFrame);

    // The cache folder without its trailing '/', as the host answers it.
    std::string Caches() const;
    std::string AppInfoDir() const { return Caches() + "/app_info"; }
    // The committed sample lists and icons (assets/server/app_info) in the cache folder, loaded
    // by the app-info manager offline; the device is online again after.
    void CacheSampleApps();
    // Writes a file under the cache folder.
    void WriteCached(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& path) const;

    // A plist document around the body of its top-level dictionary.
    static std::string Plist(const std::string& dictBody);
    // An app list of entries "<dict>...</dict>".
    static std::string AppList(const std::string& entries);
    static std::string AppEntry(const std::string& index, const std::string& appId,
                                const std::string& md5, int group = 0);
    // The committed sample icon i (0-13, app 101 + i): a real PNG, distinct for each i.
    static std::string SampleIcon(int i);
    static std::string Md5(const std::string& bytes);

    testing_support::StaticHttpServer server_;
};
