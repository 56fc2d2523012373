#include "argcheck.h"

#include "safetext.h"

#include <cctype>
#include <regex>

namespace {

struct SecretOption {
    const char* pszName;
    bool bWireless;
};

// The spellings a user may try for the two secrets; none is an option of
// ours, so any of them is a secret typed on the command line.
const SecretOption SECRET_OPTIONS[] = {
    {"--key", true},       {"--wifi-key", true},        {"--wireless-key", true}, {"--passphrase", true},
    {"--psk", true},       {"--pppoe-password", false}, {"--password", false},    {"--pppoe-pass", false},
    {"--pass", false},
};

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Replaces every occurrence of value in text that stands as a word of its
// own (no letter or digit right before or after it).
void ReplaceWord(std::string* pText, const std::string& value, const std::string& replacement)
{
    if (value.empty())
        return;
    size_t nFrom = 0;
    while ((nFrom = pText->find(value, nFrom)) != std::string::npos) {
        size_t nEnd = nFrom + value.size();
        bool bStarts = nFrom == 0 || !IsWordChar((*pText)[nFrom - 1]) || !IsWordChar(value.front());
        bool bEnds = nEnd == pText->size() || !IsWordChar((*pText)[nEnd]) || !IsWordChar(value.back());
        // A number of the message's own ("from 0.1 to 3600 s") is one word:
        // a typed "0" is not found in it.
        if (bStarts && nFrom >= 2 && (*pText)[nFrom - 1] == '.' && IsDigit((*pText)[nFrom - 2]) &&
            IsDigit(value.front()))
            bStarts = false;
        if (bEnds && nEnd + 1 < pText->size() && (*pText)[nEnd] == '.' && IsDigit((*pText)[nEnd + 1]) &&
            IsDigit(value.back()))
            bEnds = false;
        if (bStarts && bEnds) {
            pText->replace(nFrom, value.size(), replacement);
            nFrom += replacement.size();
        } else {
            nFrom = nEnd;
        }
    }
}

// A mistyped option's name, shown to help: two dashes, then lower-case
// letters, digits and dashes, no value. Anything else may be a secret.
bool IsOptionName(const std::string& arg)
{
    if (arg.size() < 3 || arg.size() > 40 || arg.compare(0, 2, "--") != 0 ||
        !std::islower(static_cast<unsigned char>(arg[2])))
        return false;
    for (char c : arg) {
        if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    return true;
}

}  // namespace

std::string SecretArgumentRefusal(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        for (const SecretOption& option : SECRET_OPTIONS) {
            std::string name = option.pszName;
            if (arg != name && arg.compare(0, name.size() + 1, name + "=") != 0)
                continue;
            std::string refusal = name + " is refused: ";
            if (option.bWireless)
                return refusal + "the wireless key is never taken from the command line, where every user of the "
                                 "machine can read it; give it with --key-file FILE (its first line), in "
                                 "KESTROVA_WIFI_KEY, or at the prompt. Nothing was sent.";
            return refusal + "the PPPoE password is never taken from the command line, where every user of the "
                             "machine can read it; give it with --pppoe-password-file FILE (its first line), in "
                             "KESTROVA_PPPOE_PASSWORD, or at the prompt. Nothing was sent.";
        }
    }
    return std::string();
}

namespace {

// CLI11's own phrasings, which name counts and types the user never wrote
// ("At Most 1 required but received 2", "Value 0 not in range 1 to 10",
// "1 required IP missing"), in the words of the rest of the program.
std::string InPlainWords(const std::string& message)
{
    static const std::regex AT_MOST(R"(At Most \S+ required but received \S+)");
    static const std::regex RANGE(R"(Value .* not in range (\S+) to (\S+))");
    static const std::regex MISSING(R"(\d+ required (\S+) missing)");
    std::string text = std::regex_replace(message, AT_MOST, "given more than once; give it once");
    text = std::regex_replace(text, RANGE, "must be a number from $1 to $2");
    return std::regex_replace(text, MISSING, "needs a value ($1)");
}

}  // namespace

std::string ParseErrorText(const std::string& message, bool bUnexpected, const std::vector<std::string>& args,
                           const std::set<std::string>& words)
{
    if (bUnexpected) {
        // CLI11 lists the arguments it did not take; any of them may be a
        // secret that lost its option. They are named by position.
        size_t nColon = message.find(": ");
        std::string listed = nColon == std::string::npos ? std::string() : " " + message.substr(nColon + 2) + " ";
        std::string positions;
        int nCount = 0;
        for (size_t i = 0; i < args.size(); ++i) {
            if (!args[i].empty() && listed.find(" " + args[i] + " ") != std::string::npos) {
                positions += (nCount > 0 ? ", " : "") + std::to_string(i + 1);
                if (IsOptionName(args[i]))
                    positions += " (" + args[i] + ")";
                ++nCount;
            }
        }
        std::string text = nCount == 0   ? std::string("arguments were given that the command does not take")
                           : nCount == 1 ? "argument " + positions + " is not taken by the command"
                                         : "arguments " + positions + " are not taken by the command";
        return text + " (values are not repeated here, as one may be a secret)";
    }
    std::string text = InPlainWords(message);
    for (const std::string& arg : args) {
        std::string value = arg;
        if (arg.compare(0, 1, "-") == 0) {
            size_t nEquals = arg.find('=');
            if (nEquals == std::string::npos)
                continue;  // an option's name
            value = arg.substr(nEquals + 1);
        }
        if (words.count(value) == 0)
            ReplaceWord(&text, value, "<value>");
    }
    return SafeText(text);
}
