// Progress on standard error while a batch runs: one line rewritten in
// place, only when standard error is a terminal; nothing at all on a pipe.
#pragma once

#include <ostream>
#include <string>

class CProgress {
public:
    CProgress(std::ostream& err, bool bEnabled) : m_err(err), m_bEnabled(bEnabled) {}
    ~CProgress() { Finish(); }
    void Show(const std::string& text);
    // Clears the line, so that result lines start at the left.
    void Finish();

private:
    std::ostream& m_err;
    bool m_bEnabled;
    size_t m_nShown = 0;
};
