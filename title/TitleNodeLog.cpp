/*
 * Builds the play-history page once, in Init, from the shared settings. Background strips, item
 * icons, and text with avatars sit in rising z layers, so each row reads correctly whatever order
 * its parts are made in. An empty history gets a single message in place of rows; nothing here
 * refreshes the page afterwards.
 */
#include "title/TitleNodeLog.h"

#include <string>

#include "engine/graphics/Label.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "title/TitleShared.h"

namespace {

// Row centres start here and go down by kRowStep: row 0 is at 72 and row 13, the last that fits
// kMaxRows, at 72 + 13 * 24 = 384.
constexpr float kFirstRowY = 72.0f;
constexpr float kRowStep = 24.0f;
constexpr float kTextSize = 13.0f;

engine::Label* AddRowLabel(engine::Node* page, const std::string& text, float width,
                           engine::TextAlignment alignment, const engine::Vec2& screenPoint) {
    engine::Label* label = engine::Label::create(text, "Arial", kTextSize, engine::Size(width, 18),
                                                 alignment, engine::VerticalTextAlignment::Center);
    if (label != nullptr) {
        label->setColor(engine::Color3B::White);
        // Anchored at the left middle, so screenPoint is the left edge of the box even for
        // right-aligned text.
        label->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        label->setPosition(title::ToLayer(screenPoint));
        page->addChild(label, 10);
    }
    return label;
}

}  // namespace

TitleNodeLog::TitleNodeLog() {
    enableShowAd = true;
}

TitleNodeLog* TitleNodeLog::create() {
    return Finish(new TitleNodeLog);
}

void TitleNodeLog::Init() {
    // The base must run first, as the title frame below is drawn into the batch node it creates.
    TitleNodeBase::Init();
    dotBatch = engine::SpriteBatchNode::create("sea_otter_dot.png", 20);
    if (dotBatch != nullptr) {
        addChild(dotBatch, 1);
        AddUpdateNeedTexture(dotBatch->getTexture());
    }
    iconBatch = engine::SpriteBatchNode::create("sea_otter.png", 20);
    if (iconBatch != nullptr) {
        addChild(iconBatch, 2);
    }
    AddFrame(engine::Rect(480, 336, 320, 32), engine::Vec2(160, 32));

    const CSettings* settings = title::SharedSettings();
    // Without settings the page keeps just its title: no rows and no empty-history message.
    if (settings == nullptr) {
        return;
    }
    // Newest first: the history is kept oldest first.
    const auto& history = settings->historyInfo;
    int row = 0;
    // With 20 games stored, this shows entries 19 down to 6 and stops at kMaxRows.
    for (auto it = history.rbegin(); it != history.rend() && row < kMaxRows; ++it, ++row) {
        AddRow(row, it->avatarType, it->supportItem, it->score, it->nickName);
    }
    rowCount = row;
    if (rowCount == 0) {
        AddNoGamesLine();
    }
}

void TitleNodeLog::AddNoGamesLine() {
    std::string text = "No games with support yet.";
    if (AppBase* app = title::SharedApp()) {
        app->GetString("logNoGames", text);
    }
    if (engine::Sprite* back = title::AddFrame(dotBatch, engine::Rect(8, 64, 456, 40),
                                               engine::Vec2(160, kFirstRowY + kRowStep))) {
        // The 456 by 40 strip becomes about 283 by 52, just enough to frame the label's 280 by 48
        // box.
        back->setScaleX(0.62f);
        back->setScaleY(1.3f);
    }
    noGamesLabel =
        engine::Label::create(text, "Arial", 16, engine::Size(280, 48),
                              engine::TextAlignment::Center, engine::VerticalTextAlignment::Center);
    if (noGamesLabel != nullptr) {
        noGamesLabel->setColor(engine::Color3B::White);
        noGamesLabel->setPosition(title::ToLayer(engine::Vec2(160, kFirstRowY + kRowStep)));
        addChild(noGamesLabel, 10);
    }
}

void TitleNodeLog::AddRow(int row, int avatarType, int supportItem, int score,
                          const std::string& nickName) {
    const float y = kFirstRowY + kRowStep * static_cast<float>(row);
    if (engine::Sprite* back =
            title::AddFrame(dotBatch, engine::Rect(8, 64, 456, 40), engine::Vec2(160, y))) {
        // Halved, the strip is 228 by 20, which leaves a small gap between rows 24 apart.
        back->setScale(0.5f);
    }
    // Item icons lie 16 apart in the image, starting at x 4: item 0 is cut from 4 and item 3 from
    // 52.
    title::AddFrame(iconBatch, engine::Rect(static_cast<float>(supportItem * 16 + 4), 492, 16, 16),
                    engine::Vec2(56, y));

    if (AppBase* app = title::SharedApp()) {
        engine::Rect avatarRect;
        app->GetAvatarRect(avatarType, avatarRect);
        if (engine::Sprite* avatar = engine::Sprite::create("avatar_000.png", avatarRect)) {
            avatar->setPosition(title::ToLayer(engine::Vec2(72, y)));
            addChild(avatar, 10);
            AddUpdateNeedTexture(avatar->getTexture());
        }
    }
    AddRowLabel(this, nickName, 256, engine::TextAlignment::Left, engine::Vec2(86, y));
    // The box runs from 222 to 270 and is right-aligned, so the last digits of all scores line up.
    AddRowLabel(this, std::to_string(score), 48, engine::TextAlignment::Right,
                engine::Vec2(222, y));
}
