// Every message kestrova-cli writes to standard error goes through one
// reporter, as curl's errorf and warnf do: the prefix of its kind, the text
// escaped (messages carry names from cameras, cells of plans, file and
// adapter names: one line each, no control byte reaches the terminal), and
// -q and -v deciding what is said. Standard output holds records and result
// lines only; it is not the reporter's.
#pragma once

#include <ostream>
#include <string>

class CReporter {
public:
    // nVerbosity: -1 with -q, 0, 1 with -v. bProgress: standard error is a
    // terminal that a progress line may be rewritten on.
    CReporter(std::ostream& err, int nVerbosity, bool bProgress)
        : m_err(err), m_nVerbosity(nVerbosity), m_bProgress(bProgress && nVerbosity >= 0)
    {
    }

    // "kestrova-cli: message": what failed or was refused.
    void Error(const std::string& message) const;
    // An error of the command line itself, then where help is found.
    void Usage(const std::string& message) const;
    // "warning: message": done, or about to be, but worth the user's look.
    void Warning(const std::string& message) const;
    // "message": what became of part of the request ("3 line(s) ... are
    // left out"); said whatever the verbosity.
    void Note(const std::string& message) const;
    // "message": counts and hints ("12 cameras"); none with -q.
    void Count(const std::string& message) const;
    // "kestrova-cli: message", only with -v ("adapter eth1").
    void Verbose(const std::string& message) const;
    // Text of the program's own that is already laid out (the help parser's
    // own output), written as it stands.
    void Verbatim(const std::string& text) const;

    // Progress lines (CProgress) are shown: a terminal, and not -q.
    bool ShowsProgress() const { return m_bProgress; }
    std::ostream& ProgressStream() const { return m_err; }

private:
    void Line(const char* pszPrefix, const std::string& message) const;

    std::ostream& m_err;
    int m_nVerbosity;
    bool m_bProgress;
};
