// Files the simulator leaves for tests: the ready marker and the state dump,
// each replaced in one step so a reader never sees half a file.
#pragma once

#include "camerasimulator.h"

#include <string>
#include <sys/types.h>

// Writes content to a temporary file beside path, then renames it over path.
bool WriteFileAtomically(const std::string& path, const std::string& content, mode_t mode, std::string* pError);

// "# camsim dump seq=N sets=S cameras=C", then the segment as a camera file.
std::string FormatDump(const CCameraSimulator& simulator, int nSequence);
