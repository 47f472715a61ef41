#pragma once

class AppBase;
class GameApp;

namespace game {

// The application object through the engine's shared-application accessor; null when none runs.
AppBase* SharedApp();
// The same object as the game's application (for the socket manager); null when none runs.
GameApp* SharedGameApp();

}  // namespace game
