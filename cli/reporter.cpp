/*
 * Puts messages on the error stream: the prefixed kinds share Line, which escapes them, and the
 * verbosity gates two of them.
 */
#include "reporter.h"

#include "safetext.h"

void CReporter::Line(const char* pszPrefix, const std::string& message) const
{
    // A line feed inside the message comes out as the two characters \n, so each call ends exactly
    // one line.
    m_err << pszPrefix << SafeText(message) << "\n";
}

void CReporter::Error(const std::string& message) const
{
    Line("kestrova-cli: ", message);
}

void CReporter::Usage(const std::string& message) const
{
    Error(message);
    m_err << "Run \"kestrova-cli help\" for more information.\n";
}

void CReporter::Warning(const std::string& message) const
{
    Line("warning: ", message);
}

void CReporter::Note(const std::string& message) const
{
    Line("", message);
}

void CReporter::Count(const std::string& message) const
{
    if (m_nVerbosity >= 0)
        Line("", message);
}

void CReporter::Verbose(const std::string& message) const
{
    if (m_nVerbosity > 0)
        Line("kestrova-cli: ", message);
}

void CReporter::Verbatim(const std::string& text) const
{
    // Neither escaped nor ended with a line break, so the caller's text must bring its own.
    m_err << text;
}
