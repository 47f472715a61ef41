#pragma once

#include "title/TitleNodeBase.h"

class StatusWindow;

// The status page: level, experience and the per-round allowances, shown by a status window in
// its title mode (display only).
class TitleNodeStatus : public TitleNodeBase {
public:
    static TitleNodeStatus* create();

    void Init() override;
    // The player's avatar changed.
    void UpdateAvatarInfo();
    // Scheduled every frame.
    void tick(float dt);

    StatusWindow* GetStatusWindow() const { return statusWindow; }

protected:
    TitleNodeStatus();

private:
    StatusWindow* statusWindow = nullptr;
};
