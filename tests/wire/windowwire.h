// The finder view's side of a wire test: the test's adapter chosen as the
// user chooses it, a camera's row found by its MAC, and the test's link
// taken down and up by the script that runs the test.
#pragma once

#include "finderharness.h"

#include <cstddef>

// Chooses the test's adapter in the adapter box, with the real link (a
// request waits for the worker to receive); a fatal failure when the
// adapter is not listed or not taken.
void SelectTestAdapter(CFinderHarness& h);

struct SimSegment;
// The index of the segment's first camera with a wireless interface; the
// number of cameras when none has one.
size_t FirstWirelessCamera(const SimSegment& segment);

// The camera list's row of the camera of pMac, or -1.
int RowOf(CFinderHarness& h, const unsigned char* pMac);

// The test's side of the segment goes "down" or "up": the script that runs
// the test does it on a request file (a Windows program under Wine cannot);
// false when the script did not answer.
bool SetLink(const char* pszState);

// Brings the link back up when the test ends, whatever its outcome.
struct CLinkUpAtEnd {
    CLinkUpAtEnd() = default;
    CLinkUpAtEnd(const CLinkUpAtEnd&) = delete;
    CLinkUpAtEnd& operator=(const CLinkUpAtEnd&) = delete;
    ~CLinkUpAtEnd() { SetLink("up"); }
};
