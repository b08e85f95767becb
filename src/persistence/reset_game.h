// The progress reset behind the settings panel's reset button: the save file and the stored
// preferences go, the game resumes, and the store scene loads again from its defaults. There is
// no confirmation step.
#pragma once

namespace shopvale {

inline constexpr const char* kStoreSceneName = "Shopvale";

// 1. delete the save file  2. un-pause with music  3. delete the stored preferences
// 4. load "Shopvale" at the end of this frame, replacing the current scene.
void ResetGame();

}  // namespace shopvale
