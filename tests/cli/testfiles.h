// Small helpers the command line's tests share: output split into lines, and
// a file of given bytes in the test's temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

// The test process's own folder under the temporary one, made on first use
// and removed with everything in it when the process ends: two runs of the
// tests at once (two trees on one machine) never write each other's files,
// and no run leaves its files behind.
inline const std::string& TestFolder()
{
    // Never destroyed: the removal at exit runs after the destructors of
    // statics made before it was registered, and must still see the path.
    static const std::string* const pFolder = []() {
        auto* pPath = new std::string(::testing::TempDir() + "kestrova-tests-" + std::to_string(getpid()) + "/");
        std::filesystem::create_directories(*pPath);
        std::atexit([]() {
            std::error_code ignored;
            std::filesystem::remove_all(TestFolder(), ignored);
        });
        return pPath;
    }();
    return *pFolder;
}

inline std::string TempFile(const std::string& name, const std::string& content)
{
    std::string path = TestFolder() + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}
