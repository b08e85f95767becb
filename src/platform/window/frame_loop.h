// The windowed program's frame loop, for both targets.
//
//   return RunFrameLoop([&] { return play.Frame(); }, [&] { return play.Finish(); });
//
// Natively it is a plain loop: `frame` runs until it returns false, then `finish`, whose exit
// code RunFrameLoop returns. A browser gives a page no blocking loop: there every frame is one
// animation-frame callback, RunFrameLoop returns 0 straight away and the page lives on after
// main returns; `finish` runs once `frame` has returned false. So everything the two functions
// use must outlive the call (own it from inside them).
#pragma once

#include <functional>

namespace sv {

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish);

// True when RunFrameLoop returns before the frames run (the browser).
bool FrameLoopReturnsAtOnce();

}  // namespace sv
