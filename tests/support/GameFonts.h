#pragma once

namespace testing_support {

// The game's fonts for a test program that draws text: read once from the assets folder before the
// first test (so a test that points the search paths elsewhere still draws text, as the game,
// which loads them once, does) and closed at the end of the program. Call it from a fixture's file
// at namespace scope; calling it again changes nothing.
bool UseGameFonts();

}  // namespace testing_support
