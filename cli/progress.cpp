/*
 * Rewrites one terminal line, tracking the length last shown to erase it.
 */
#include "progress.h"

void CProgress::Show(const std::string& text)
{
    if (!m_bEnabled)
        return;
    std::string line = "\r" + text;
    // Blanks cover the old tail: 4 characters after 10 get 6.
    if (text.size() < m_nShown)
        line += std::string(m_nShown - text.size(), ' ');
    m_nShown = text.size();
    *m_pErr << line << std::flush;
}

void CProgress::Finish()
{
    if (!m_bEnabled || m_nShown == 0)
        return;
    *m_pErr << "\r" << std::string(m_nShown, ' ') << "\r" << std::flush;
    m_nShown = 0;
}
