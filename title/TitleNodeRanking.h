#pragma once

#include <vector>

#include "engine/core/RefVector.h"
#include "net/SocketManagerDelegate.h"
#include "title/TitleNodeBase.h"

class CSettings;
class SocketManager;

namespace engine {
class Node;
class SpriteBatchNode;
}  // namespace engine

// The online score ranking: the top three and up to ten players around the player's position,
// with rank, avatar, nickname and score. A ranking is fetched on a private socket manager when
// the page is built and the last fetch is at least 30 minutes old; once it has arrived the page
// rebuilds and checks that the server holds the player's current nickname.
class TitleNodeRanking : public TitleNodeBase, public SocketManagerDelegate {
public:
    enum State : int { StateIdle = 0, StateWaitGetRanking = 1, StateUpdateRanking = 2 };
    static constexpr int kFetchInterval = 1800;  // seconds between two ranking requests
    static constexpr float kRetry = 2.0f;
    static constexpr int kLowerRows = 10;

    static TitleNodeRanking* create();
    ~TitleNodeRanking() override;

    void Init() override;
    // The ranking is in the record (or the avatar changed): rebuild on the next frame.
    void OnRecvScoreResRanking() override;
    void OnRecvAvatarResInfo(const std::vector<AvatarResInfo>* records) override;

    void UpdateRanking();
    void tick(float dt);

    int GetState() const { return state; }
    const engine::RefVector<engine::Node>& GetRowNodes() const { return rowNodes; }
    SocketManager* GetRankingManager() const { return rankingManager; }
    // The highlight bar of the player's own row; null when the player is not among the rows.
    engine::Node* GetOwnLine() const { return ownLine; }

protected:
    TitleNodeRanking();

private:
    void tickWaitGetRanking(float dt);
    void tickUpdateRanking(float dt);

    engine::SpriteBatchNode* dotBatch = nullptr;
    engine::SpriteBatchNode* titleBatch = nullptr;
    engine::RefVector<engine::Node> rowNodes;
    SocketManager* rankingManager = nullptr;  // one reference
    CSettings* settings = nullptr;
    float waitTimer = 0.0f;
    int state = StateIdle;
    bool rebuildPending = false;      // asked for while a fetch is still due
    engine::Node* ownLine = nullptr;  // one of rowNodes
};
