// Small helpers the command line's tests share: output split into lines, and
// a file of given bytes in the test's temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Named after the process too: two runs of the tests at once (two trees on
// one machine) must not write each other's files.
inline std::string TempFile(const std::string& name, const std::string& content)
{
    std::string path = ::testing::TempDir() + "kestrova-" + std::to_string(getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}
