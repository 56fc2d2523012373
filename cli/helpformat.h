// The help texts of kestrova-cli, laid out so that a reader and help2man
// both find their way: "Usage:" first, the description, "Options:" with one
// option per line ("-i, --adapter ADAPTER  what it is (default: x)"), the
// commands under "Commands:", and with --help-all every command's own help
// as a block headed "NAME [OPTIONS] ARGUMENTS:" (its description, options
// and notes apart by blank lines, the block ending in two).
//
// With a width (help shown on a terminal) every line is wrapped to it at
// word boundaries: an option's description goes on under itself, a
// paragraph's lines are joined and laid again. Without one (a pipe, a file,
// help2man) the lines are as they stand, however long.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>

class CHelpFormatter : public CLI::Formatter {
public:
    // nWidth: the terminal's columns; 0 keeps every line as it stands.
    explicit CHelpFormatter(size_t nWidth = 0) : m_nWidth(nWidth) {}

    std::string make_help(const CLI::App* pApp, std::string name, CLI::AppFormatMode mode) const override;
    std::string make_expanded(const CLI::App* pCommand) const override;
    std::string make_option_name(const CLI::Option* pOption, bool bPositional) const override;
    std::string make_option_opts(const CLI::Option* pOption) const override;
    std::string make_option_desc(const CLI::Option* pOption) const override;

private:
    size_t m_nWidth;
    // "  NAME   description" (Line), wrapped when there is a width.
    std::string Entry(const std::string& indent, const std::string& name, const std::string& description) const;
    // Paragraphs (apart by blank lines) each beginning with indent, wrapped
    // when there is a width.
    std::string Paragraphs(const std::string& indent, const std::string& text) const;
    std::string OptionLines(const CLI::App* pApp, const std::string& indent) const;
    std::string CommandLines(const CLI::App* pApp) const;
    static std::string UsageTail(const CLI::App* pApp);
};
