/*
 * Replaces a file in one step and builds the text of the state dump: a comment line with the
 * counters, followed by the segment.
 */
#include "statefiles.h"

#include "segmentfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool WriteFileAtomically(const std::string& path, const std::string& content, mode_t mode, std::string* pError)
{
    // The temporary file lies in the target's directory because rename cannot cross file systems;
    // the process id keeps two simulators apart.
    std::string temporary = path + ".tmp." + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        *pError = temporary + ": " + std::strerror(errno);
        return false;
    }
    size_t nWritten = 0;
    while (nWritten < content.size()) {
        // write may take only part of the data, so each pass continues after the bytes already
        // written.
        ssize_t n = write(fd, content.data() + nWritten, content.size() - nWritten);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *pError = temporary + ": " + std::strerror(errno);
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        nWritten += static_cast<size_t>(n);
    }
    // close can still report a write error, so it must succeed before the old file is replaced.
    if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        *pError = path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string FormatDump(const CCameraSimulator& simulator, int nSequence)
{
    const SimSegment& segment = simulator.GetSegment();
    return "# camsim dump seq=" + std::to_string(nSequence) + " sets=" + std::to_string(simulator.GetAppliedSets()) +
           " cameras=" + std::to_string(segment.cameras.size()) + "\n" + FormatSegment(segment);
}
