// The download base URL from the host settings and the plist leaves the settings use.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "promo/PromoShared.h"
#include "tests/support/RecordingHost.h"

TEST(PromoShared, DownloadBaseUrlFromTheHostSetting) {
    struct Case {
        const char* setting;  // null: the host has no answer
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "http://127.0.0.1:10080/tallgrass/app_info/"},  // the default, no scheme
        {"ads.example.com", "http://ads.example.com/tallgrass/app_info/"},
        {"ads.example.com:8080/", "http://ads.example.com:8080/tallgrass/app_info/"},
        {"https://ads.example.com", "https://ads.example.com/tallgrass/app_info/"},
        {"http://10.0.0.2:81//", "http://10.0.0.2:81/tallgrass/app_info/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "(default)");
        RecordingHost host;
        ScopedHost scoped(&host);
        // Leaving the key out of the map is how a host without an answer is played.
        if (c.setting != nullptr) {
            host.settings["AppInfoHost"] = c.setting;
        }
        EXPECT_EQ(promo::DownloadBaseUrl("AppInfoHost", "/tallgrass/app_info/"), c.expected);
    }
}

TEST(PromoShared, PlistLeavesAndFileTokens) {
    EXPECT_EQ(promo::PlistInt("42"), 42);
    EXPECT_EQ(promo::PlistInt("-3"), -3);
    EXPECT_EQ(promo::PlistInt("7.9"), 7);
    EXPECT_EQ(promo::PlistInt("x"), 0);
    // Past int's ends (on 64-bit, past long's too) the value holds at the end, never wraps.
    EXPECT_EQ(promo::PlistInt("2147483648"), INT_MAX);
    EXPECT_EQ(promo::PlistInt("4294967297"), INT_MAX);
    EXPECT_EQ(promo::PlistInt("99999999999999999999"), INT_MAX);
    EXPECT_EQ(promo::PlistInt("-2147483649"), INT_MIN);
    EXPECT_EQ(promo::PlistInt("-99999999999999999999"), INT_MIN);
    for (const char* no : {"", "0", "false"}) {
        EXPECT_FALSE(promo::PlistBool(no)) << no;
    }
    for (const char* yes : {"1", "true", "YES", "2"}) {
        EXPECT_TRUE(promo::PlistBool(yes)) << yes;
    }
    for (const char* ok : {"101", "a-B_9"}) {
        EXPECT_TRUE(promo::IsSafeFileToken(ok)) << ok;
    }
    for (const char* bad : {"", "..", "../x", "a/b", "a.b", "a b", "x\\y", "%2e"}) {
        EXPECT_FALSE(promo::IsSafeFileToken(bad)) << bad;
    }
}
