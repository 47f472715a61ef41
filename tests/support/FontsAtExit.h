#pragma once

namespace testing_support {

// Fonts stay open across tests (as in the game); this closes them once, at the end of the test
// program. Call it from a fixture's file at namespace scope; calling it again changes nothing.
bool CloseFontsAtExit();

}  // namespace testing_support
