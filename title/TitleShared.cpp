/*
 * Gives the title pages common access to the application, coordinate conversion, sprite creation
 * and page-turn animation. It keeps no state: each call looks up the application or director
 * afresh, and without an application settings are null and text is empty. AddFrame positions
 * sprites through ToLayer, so its callers give top-left-origin points.
 */
#include "title/TitleShared.h"

#include <utility>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/SpriteBatchNode.h"
#include "savedata/CSettings.h"
#include "shell/AppBase.h"
#include "title/TitleNodeBase.h"

namespace title {

AppBase* SharedApp() {
    return AppBase::GetInstance();
}

CSettings* SharedSettings() {
    AppBase* app = SharedApp();
    return app != nullptr ? app->GetSetting() : nullptr;
}

engine::Vec2 ToLayer(const engine::Vec2& screenPoint) {
    // Flips y against the view height: in a view 480 points high, y 100 becomes 380.
    return engine::Director::getInstance()->convertToGL(screenPoint);
}

engine::Sprite* AddFrame(engine::SpriteBatchNode* batch, const engine::Rect& frame,
                         const engine::Vec2& screenPoint, int z) {
    if (batch == nullptr) {
        return nullptr;
    }
    engine::Sprite* sprite = engine::Sprite::createWithBatchNode(batch, frame);
    if (sprite == nullptr) {
        return nullptr;
    }
    sprite->setPosition(ToLayer(screenPoint));
    batch->addChild(sprite, z);
    return sprite;
}

engine::Vec2 ScreenPoint(const engine::TouchSet& touches) {
    // (0, 0) is also a real corner, so callers that must tell it from no touch check the set
    // first.
    return touches.empty() ? engine::Vec2() : touches.front()->getLocationInView();
}

engine::Vec2 LayerPoint(const engine::TouchSet& touches) {
    return touches.empty() ? engine::Vec2() : touches.front()->getLocation();
}

std::string LocalizedText(const std::string& key) {
    std::string text;
    if (AppBase* app = SharedApp()) {
        app->GetString(key, text);
    }
    return text;
}

void MovePages(const std::vector<PageMove>& moves, float duration, std::function<void()> done) {
    for (size_t i = 0; i < moves.size(); ++i) {
        TitleNodeBase* page = moves[i].page;
        engine::FiniteTimeAction* move =
            engine::MoveTo::create(duration, engine::Vec2(moves[i].x, page->getPositionY()));
        // Only the first page carries the callback: std::move empties `done`, and one per page
        // would fire it repeatedly.
        if (i == 0) {
            page->runAction(
                engine::Sequence::create({move, engine::CallFunc::create(std::move(done))}));
        } else {
            page->runAction(move);
        }
    }
}

}  // namespace title
