// Reads the camera simulator's log: one "tx ... burst" line per answer it
// sent, with the number of frames and the burst's duration on the wire.
#pragma once

#include <string>
#include <vector>

struct SimBurst {
    std::string kind;  // "discovery", "access points", ...
    int nFrames = 0;
    double dWireUs = 0.0;
    double dFramesPerSecond = 0.0;
};

// Every burst line of the log so far, in order; empty when it cannot be read.
std::vector<SimBurst> ReadSimBursts(const std::string& path);
