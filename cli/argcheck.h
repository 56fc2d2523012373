// The command line as typed, checked before and after CLI11 reads it, so that
// nothing a user typed by mistake in place of a secret is ever printed back:
// a terminal's scrollback, a CI log and a shared screen keep what is printed.
#pragma once

#include <set>
#include <string>
#include <vector>

// The refusal for the first argument that would give a secret on the
// command line (--key, --pppoe-password, their other spellings, with the
// value after a blank or after '='), naming the option and where the secret
// comes from instead; empty when no argument does. args: argv without the
// program name. The value is never part of the refusal.
std::string SecretArgumentRefusal(const std::vector<std::string>& args);

// A parse error of CLI11 as the user is shown it: the arguments it did not
// expect by their position (and the name of a mistyped "--option"), and in any other message every value the
// user typed replaced by "<value>". Option names and the words of the
// command line (subcommand names) stay. One line, escaped.
std::string ParseErrorText(const std::string& message, bool bUnexpected, const std::vector<std::string>& args,
                           const std::set<std::string>& words);
