#include "helpformat.h"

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

bool Shown(const CLI::Option* pOption)
{
    return !pOption->get_group().empty();
}

}  // namespace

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
        lines += Line(indent, make_option_name(pOption, true), make_option_desc(pOption));
    for (const CLI::Option* pOption : pApp->get_options([](const CLI::Option* p) { return p->nonpositional() && Shown(p); }))
        lines += Line(indent, make_option_name(pOption, false) + make_option_opts(pOption), make_option_desc(pOption));
    return lines;
}

std::string CHelpFormatter::CommandLines(const CLI::App* pApp) const
{
    std::string lines;
    for (const CLI::App* pCommand : pApp->get_subcommands([](const CLI::App*) { return true; })) {
        if (!pCommand->get_group().empty())
            lines += Line("  ", pCommand->get_name(), pCommand->get_description());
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
    out << "  " << pCommand->get_description() << "\n\n";
    out << OptionLines(pCommand, "  ");
    std::string footer = pCommand->get_footer();
    if (!footer.empty())
        out << "\n  " << footer << "\n";
    out << "\n";
    return out.str();
}

std::string CHelpFormatter::make_help(const CLI::App* pApp, std::string name, CLI::AppFormatMode mode) const
{
    if (mode == CLI::AppFormatMode::Sub)
        return make_expanded(pApp);
    std::ostringstream out;
    bool bMain = pApp->get_parent() == nullptr;
    out << "Usage: " << name << UsageTail(pApp) << (bMain ? " COMMAND [ARGUMENTS]" : "") << "\n\n";
    if (!pApp->get_description().empty())
        out << pApp->get_description() << "\n\n";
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
        out << footer << "\n";
    return out.str();
}
