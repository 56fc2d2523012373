#include "simlog.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// The number after "key=" in line, or 0.
double Field(const std::string& line, const char* pszKey)
{
    size_t at = line.find(pszKey);
    if (at == std::string::npos)
        return 0.0;
    return std::strtod(line.c_str() + at + std::strlen(pszKey), nullptr);
}

}  // namespace

std::vector<SimBurst> ReadSimBursts(const std::string& path)
{
    std::vector<SimBurst> bursts;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // "[  1.140130] tx discovery burst frames=5000 bytes=... wire_us=22098.4 frames_per_s=..."
        size_t tx = line.find("] tx ");
        size_t burst = line.find(" burst frames=");
        // A line still being written lacks its last field.
        if (tx == std::string::npos || burst == std::string::npos || burst < tx + 5 ||
            line.find(" failed=") == std::string::npos)
            continue;
        SimBurst b;
        b.kind = line.substr(tx + 5, burst - (tx + 5));
        b.nFrames = static_cast<int>(Field(line, " frames="));
        b.dWireUs = Field(line, " wire_us=");
        b.dFramesPerSecond = Field(line, " frames_per_s=");
        bursts.push_back(b);
    }
    return bursts;
}
