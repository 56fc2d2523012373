// The help texts of kestrova-cli, laid out so that a reader and help2man
// both find their way: "Usage:" first, the description, "Options:" with one
// option per line ("-i, --adapter ADAPTER  what it is (default: x)"), the
// commands under "Commands:", and with --help-all every command's own help
// as a block headed "NAME [OPTIONS] ARGUMENTS:" (its description, options
// and notes apart by blank lines, the block ending in two).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

class CHelpFormatter : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* pApp, std::string name, CLI::AppFormatMode mode) const override;
    std::string make_expanded(const CLI::App* pCommand) const override;
    std::string make_option_name(const CLI::Option* pOption, bool bPositional) const override;
    std::string make_option_opts(const CLI::Option* pOption) const override;
    std::string make_option_desc(const CLI::Option* pOption) const override;

private:
    std::string OptionLines(const CLI::App* pApp, const std::string& indent) const;
    std::string CommandLines(const CLI::App* pApp) const;
    static std::string UsageTail(const CLI::App* pApp);
};
