#include "helpformat.h"

#include "safetext.h"

#include <algorithm>
#include <sstream>

namespace {

const size_t NAME_COLUMN = 30;

// "  NAME   description": the description from NAME_COLUMN, or on the next
// line at that column when the name is longer. Two blanks at least between
// them, and never two blanks inside either, as help2man reads a double
// blank as the end of a tag.
std::string Line(const std::string& indent, const std::string& name, const std::string& description)
{
    std::string line = indent + name;
    if (description.empty())
        return line + "\n";
    if (line.size() + 2 > NAME_COLUMN)
        return line + "\n" + std::string(NAME_COLUMN, ' ') + description + "\n";
    return line + std::string(NAME_COLUMN - line.size(), ' ') + description + "\n";
}

// The words of text laid after lead, in lines of at most nWidth columns,
// each further line beginning with indent; ends with a line break. A word
// longer than a whole line (a list of column names on a narrow terminal)
// is broken after a comma or a dash where it can be, else where the line
// ends, rather than running past the edge where the terminal would carry
// it on from its first column.
std::string WrapWords(const std::string& lead, const std::string& text, const std::string& indent, size_t nWidth)
{
    std::string out = lead;
    size_t nIndent = TextWidth(indent);
    size_t nRoom = nWidth > nIndent + 1 ? nWidth - nIndent : 1;
    size_t nLine = TextWidth(lead);
    bool bWordOnLine = false;
    auto newLine = [&]() {
        out += "\n" + indent;
        nLine = nIndent;
        bWordOnLine = false;
    };
    size_t nStart = 0;
    while (nStart < text.size()) {
        size_t nEnd = text.find_first_of(" \n", nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        std::string word = text.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (word.empty())
            continue;
        size_t nWord = TextWidth(word);
        if (bWordOnLine && nLine + 1 + nWord > nWidth)
            newLine();
        if (nWord > nRoom && (bWordOnLine || nLine + nWord > nWidth)) {
            if (bWordOnLine || nLine > nIndent)
                newLine();
            // The program's own words are ASCII: a byte is a column.
            while (word.size() > nRoom) {
                size_t nBreak = word.find_last_of(",-/", nRoom - 1);
                nBreak = nBreak == std::string::npos || nBreak == 0 ? nRoom : nBreak + 1;
                out += word.substr(0, nBreak);
                word.erase(0, nBreak);
                newLine();
            }
            nWord = TextWidth(word);
        }
        if (bWordOnLine) {
            out += ' ';
            ++nLine;
        }
        out += word;
        nLine += nWord;
        bWordOnLine = true;
    }
    return out + "\n";
}

bool Shown(const CLI::Option* pOption)
{
    return !pOption->get_group().empty();
}

}  // namespace

std::string CHelpFormatter::Entry(const std::string& indent, const std::string& name,
                                  const std::string& description) const
{
    if (m_nWidth == 0 || description.empty())
        return Line(indent, name, description);
    // On a narrow terminal the descriptions start further left, so that
    // they keep room for more than a word a line.
    size_t nColumn = std::min(NAME_COLUMN, std::max<size_t>(m_nWidth * 3 / 8, 8));
    std::string head = indent + name;
    std::string under(nColumn, ' ');
    size_t nHead = TextWidth(head);
    if (nHead + 2 > nColumn)
        return head + "\n" + WrapWords(under, description, under, m_nWidth);
    return WrapWords(head + std::string(nColumn - nHead, ' '), description, under, m_nWidth);
}

std::string CHelpFormatter::Paragraphs(const std::string& indent, const std::string& text) const
{
    if (m_nWidth == 0)
        return indent + text + "\n";
    std::string out;
    size_t nStart = 0;
    while (nStart <= text.size()) {
        size_t nEnd = text.find("\n\n", nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        if (!out.empty())
            out += "\n";
        out += WrapWords(indent, text.substr(nStart, nEnd - nStart), indent, m_nWidth);
        nStart = nEnd + 2;
    }
    return out;
}

std::string CHelpFormatter::make_option_name(const CLI::Option* pOption, bool bPositional) const
{
    if (bPositional)
        return pOption->get_name(true, false);
    std::string names = pOption->get_name(false, true);
    std::string spaced;
    for (char c : names) {
        spaced += c;
        if (c == ',')
            spaced += ' ';
    }
    return spaced;
}

std::string CHelpFormatter::make_option_opts(const CLI::Option* pOption) const
{
    if (pOption->get_type_size() == 0 || pOption->nonpositional() == false)
        return std::string();
    // The type's name alone: the checks' own words ("INT in [1 - 600000]")
    // are said in the description instead.
    std::string type = pOption->get_type_name();
    size_t nColon = type.find(':');
    if (nColon != std::string::npos)
        type.erase(nColon);
    return type.empty() ? std::string() : " " + type;
}

std::string CHelpFormatter::make_option_desc(const CLI::Option* pOption) const
{
    std::string description = pOption->get_description();
    std::string defaultValue = pOption->get_default_str();
    if (pOption->get_required())
        description += " (required)";
    else if (!defaultValue.empty() && pOption->get_type_size() != 0)
        description += " (default: " + defaultValue + ")";
    return description;
}

std::string CHelpFormatter::OptionLines(const CLI::App* pApp, const std::string& indent) const
{
    std::string lines;
    for (const CLI::Option* pOption : pApp->get_options([](const CLI::Option* p) { return !p->nonpositional() && Shown(p); }))
        lines += Entry(indent, make_option_name(pOption, true), make_option_desc(pOption));
    for (const CLI::Option* pOption : pApp->get_options([](const CLI::Option* p) { return p->nonpositional() && Shown(p); }))
        lines += Entry(indent, make_option_name(pOption, false) + make_option_opts(pOption), make_option_desc(pOption));
    return lines;
}

std::string CHelpFormatter::CommandLines(const CLI::App* pApp) const
{
    std::string lines;
    for (const CLI::App* pCommand : pApp->get_subcommands([](const CLI::App*) { return true; })) {
        if (!pCommand->get_group().empty())
            lines += Entry("  ", pCommand->get_name(), pCommand->get_description());
    }
    return lines;
}

std::string CHelpFormatter::UsageTail(const CLI::App* pApp)
{
    std::string tail = " [OPTIONS]";
    for (const CLI::Option* pOption : pApp->get_options([](const CLI::Option* p) { return !p->nonpositional(); }))
        tail += " " + (pOption->get_required() ? pOption->get_name(true, false) : "[" + pOption->get_name(true, false) + "]");
    return tail;
}

std::string CHelpFormatter::make_expanded(const CLI::App* pCommand) const
{
    std::ostringstream out;
    out << pCommand->get_name() << UsageTail(pCommand) << ":\n";
    // Blank lines between the parts, or help2man runs them into one paragraph.
    out << Paragraphs("  ", pCommand->get_description()) << "\n";
    out << OptionLines(pCommand, "  ");
    std::string footer = pCommand->get_footer();
    if (!footer.empty())
        out << "\n" << Paragraphs("  ", footer);
    out << "\n";
    return out.str();
}

std::string CHelpFormatter::make_help(const CLI::App* pApp, std::string name, CLI::AppFormatMode mode) const
{
    if (mode == CLI::AppFormatMode::Sub)
        return make_expanded(pApp);
    std::ostringstream out;
    bool bMain = pApp->get_parent() == nullptr;
    std::string usage = name + UsageTail(pApp) + (bMain ? " COMMAND [ARGUMENTS]" : "");
    if (m_nWidth == 0)
        out << "Usage: " << usage << "\n\n";
    else
        out << WrapWords("Usage: ", usage, "       ", m_nWidth) << "\n";
    if (!pApp->get_description().empty())
        out << Paragraphs("", pApp->get_description()) << "\n";
    out << "Options:\n" << OptionLines(pApp, "  ") << "\n";
    if (bMain) {
        out << "Commands:\n" << CommandLines(pApp) << "\n";
        if (mode == CLI::AppFormatMode::All) {
            for (const CLI::App* pCommand : pApp->get_subcommands([](const CLI::App*) { return true; })) {
                if (!pCommand->get_group().empty())
                    out << make_expanded(pCommand);
            }
        }
    }
    std::string footer = pApp->get_footer();
    if (!footer.empty())
        out << Paragraphs("", footer);
    return out.str();
}
