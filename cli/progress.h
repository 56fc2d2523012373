// Progress on standard error while a batch runs: one line rewritten in
// place, only when standard error is a terminal and -q was not given
// (the reporter says); nothing at all on a pipe.
#pragma once

#include "reporter.h"

#include <ostream>
#include <string>

class CProgress {
public:
    // Shown as the reporter shows progress.
    explicit CProgress(const CReporter& reporter)
        : m_pErr(&reporter.ProgressStream()), m_bEnabled(reporter.ShowsProgress())
    {
    }
    // Never shown (a batch that runs in the background of another command).
    CProgress() = default;
    ~CProgress() { Finish(); }
    void Show(const std::string& text);
    // Clears the line, so that result lines start at the left.
    void Finish();

private:
    std::ostream* m_pErr = nullptr;
    bool m_bEnabled = false;
    size_t m_nShown = 0;
};
