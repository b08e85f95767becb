// The window's view of the simulated ad network: a showing full-screen ad covers the screen with
// its countdown, a close button and (rewarded) the reward line; a visible banner is a strip at
// the bottom (or top) of the safe area. Clicks go back to the ad objects.
#pragma once

namespace sv {

class AdNetwork;

// Call between Window::BeginFrame and EndFrame, after the game's screen UI (it draws on top).
void DrawAdOverlay(AdNetwork& network, int width, int height);

}  // namespace sv
