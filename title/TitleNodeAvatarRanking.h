#pragma once

#include <vector>

#include "engine/core/RefVector.h"
#include "net/SocketManagerDelegate.h"
#include "title/AvatarRankingInfo.h"
#include "title/TitleNodeAvatarBase.h"
#include "title/TitleNodeAvatarDelegate.h"

class SocketManagerBase;

namespace engine {
class Label;
class Node;
class Sprite;
}  // namespace engine

// The friend ranking: the avatar records of the ranking friends and of the player, asked for from
// the game server and shown by score, the player's row highlighted. Tapping a friend's row offers
// to remove the friend; OK closes the screen (CloseScreen(0) to its delegate).
class TitleNodeAvatarRanking : public TitleNodeAvatarBase,
                               public TitleNodeAvatarDelegate,
                               public SocketManagerDelegate {
public:
    static constexpr int kMaxRows = 8;
    enum State : int { StateIdle = 0, StateReceived = 2 };

    static TitleNodeAvatarRanking* create(TitleNodeAvatarDelegate* delegate);
    ~TitleNodeAvatarRanking() override;

    bool ToucheBegan(const engine::TouchSet& touches) override;
    bool ToucheMoved(const engine::TouchSet& touches) override;
    bool ToucheEnded(const engine::TouchSet& touches) override;
    void Init() override;

    // From the deletion screen: 1 removes the selected friend.
    void CloseScreen(int value) override;
    void OnRecvAvatarResInfo(const std::vector<AvatarResInfo>* records) override;
    void tick(float dt);
    void UpdateAvatarRankingInfo();

    const engine::RefVector<AvatarRankingInfo>& GetRows() const { return rows; }
    engine::Sprite* GetRowSprite(int i) const { return rowSprites[i]; }
    engine::Label* GetStatusLabel() const { return statusLabel; }
    engine::Sprite* GetOkButton() const { return okButton; }
    TitleNodeAvatarBase* GetSubScreen() const { return subScreen; }

protected:
    explicit TitleNodeAvatarRanking(TitleNodeAvatarDelegate* delegate) : delegate(delegate) {}

private:
    TitleNodeAvatarDelegate* delegate;
    engine::Label* statusLabel = nullptr;
    engine::Sprite* okButton = nullptr;
    engine::Sprite* okHighlight = nullptr;
    engine::Sprite* rowSprites[kMaxRows] = {};
    engine::RefVector<engine::Node> rowNodes;
    TitleNodeAvatarBase* subScreen = nullptr;  // the open deletion screen
    engine::RefVector<AvatarRankingInfo> rows;
    float waitTimer = 0.0f;
    int state = StateIdle;
    int pressedIndex = 0;  // 0 none, 1 OK, 2-9 rows 0-7
    int selectedRow = -1;
    SocketManagerBase* pendingManager = nullptr;
};
