// The stages of one listing, timed where the program reports them
// (CliEnvironment::stageDone), for the benchmarks of kestrova-cli list.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class CStageClock {
public:
    typedef std::chrono::steady_clock Clock;

    // Stages in the order the program ends them; a stage not reported reads "-".
    static const std::vector<const char*>& Names()
    {
        static const std::vector<const char*> names = {"received", "sorted", "conflicts", "cells", "formatted",
                                                       "written"};
        return names;
    }

    void Clear() { m_marks.clear(); }
    void Mark(const char* pszStage) { m_marks.emplace_back(pszStage, Clock::now()); }

    // When the stage ended; false when it was not reported.
    bool At(const std::string& stage, Clock::time_point* pWhen) const
    {
        for (const auto& mark : m_marks) {
            if (mark.first == stage) {
                *pWhen = mark.second;
                return true;
            }
        }
        return false;
    }

    // Each stage's own time in ms (the first measured from start), in the
    // order of Names(); -1 for a stage not reported.
    std::vector<double> StageMs(Clock::time_point start) const
    {
        std::vector<double> times;
        Clock::time_point before = start;
        for (const char* pszName : Names()) {
            Clock::time_point at;
            if (At(pszName, &at)) {
                times.push_back(std::chrono::duration<double, std::milli>(at - before).count());
                before = at;
            } else {
                times.push_back(-1);
            }
        }
        return times;
    }

    // "received=0.01 sorted=0.90 ...", "-" for a stage not reported.
    std::string Breakdown(Clock::time_point start) const
    {
        std::string text;
        std::vector<double> times = StageMs(start);
        for (size_t i = 0; i < times.size(); ++i) {
            char sz[64];
            if (times[i] >= 0)
                std::snprintf(sz, sizeof(sz), "%s=%.2f", Names()[i], times[i]);
            else
                std::snprintf(sz, sizeof(sz), "%s=-", Names()[i]);
            text += (text.empty() ? "" : " ") + std::string(sz);
        }
        return text;
    }

private:
    std::vector<std::pair<std::string, Clock::time_point>> m_marks;
};
