#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Touch.h"
#include "engine/core/Types.h"
#include "tests/support/GameAppHarness.h"

class CSettings;
class TitleLayer;
class TitleNodeBase;
class TitleNodePageCollection;
class TitleNodeTitle;
class TitleScrollLayer;

// A title scene on the headless director with a recording host (English texts from the assets),
// a recording audio backend, temporary folders and a fresh record. Touches go in at screen points;
// time passes by steps of dt.
class TitleTest : public ::testing::Test, protected testing_support::GameAppHarness {
public:
    // CurrentLeaf() on the title page.
    static constexpr int kTitlePage = -1;

protected:
    static constexpr float kFrame = testing_support::HeadlessDirector::kFrame;

    TitleTest();

    // Makes the application object (a fresh record) unless there is one.
    void MakeApp();
    CSettings& Record();
    // Runs a new title scene (making the application object first if needed).
    TitleLayer* StartTitle();

    TitleScrollLayer* Scroller() const;
    TitleNodeTitle* TitlePage() const;
    TitleNodePageCollection* Collection() const;

    // A finger from x0 to x1 in one-point moves at screen height y, then lifted; no frame passes.
    void Swipe(float x0, float x1, float y = 240.0f);
    void Tap(float x, float y);
    // Lets the page-turn animations end.
    void Settle() { director_.stepFor(0.5f); }

    // kTitlePage on the title page, else the number of the leaf page on screen.
    int CurrentLeaf() const;
    // The one mark at opacity 255 while all others are at 128; -2 when the marks show otherwise.
    int LitMark() const;
    // Calls of one host operation.
    std::vector<RecordingHost::Call> HostCalls(const std::string& op) const {
        return host_.callsOf(op);
    }
    // Effect files played through the host, in order.
    std::vector<std::string> EffectsPlayed() const;

    static engine::Vec2 ToLayer(const engine::Vec2& screenPoint);

    TitleLayer* layer_ = nullptr;
};

// A set of one touch made in code, for driving a page's touch operations directly.
class CodeTouch {
public:
    explicit CodeTouch(float x, float y);
    ~CodeTouch();
    void MoveTo(float x, float y);
    const engine::TouchSet& Set() const { return set_; }

private:
    engine::Touch* touch_;
    engine::TouchSet set_;
};
