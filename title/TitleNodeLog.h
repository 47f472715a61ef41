#pragma once

#include <string>

#include "title/TitleNodeBase.h"

namespace engine {
class Label;
class SpriteBatchNode;
}  // namespace engine

// The log page: the play history, newest game at the top, one row per round with the supporting
// avatar, its item, its nickname and the score.
class TitleNodeLog : public TitleNodeBase {
public:
    static constexpr int kMaxRows = 14;

    static TitleNodeLog* create();
    void Init() override;

    // Rows shown (the record's history, at most kMaxRows).
    int GetRowCount() const { return rowCount; }
    // The "no rounds yet" line of an empty history, else null.
    engine::Label* GetNoGamesLabel() const { return noGamesLabel; }

protected:
    TitleNodeLog();

private:
    void AddNoGamesLine();
    void AddRow(int row, int avatarType, int supportItem, int score, const std::string& nickName);

    engine::SpriteBatchNode* dotBatch = nullptr;   // z 1
    engine::SpriteBatchNode* iconBatch = nullptr;  // z 2
    engine::Label* noGamesLabel = nullptr;         // child of the page
    int rowCount = 0;
};
