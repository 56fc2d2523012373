/*
 * Runs tshark through the shell and turns its text output into packets with their fields, or into
 * frame numbers. ReadPackets and Select each choose the arguments and hand them to Run, which
 * collects the output and succeeds only on a zero status and a quiet standard error. They then
 * parse line by line: one PDML element or one number to a line. The object's paths are only read
 * here, so calls may come in any order, and each starts tshark anew.
 */
#include "tsharkrun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// The shell expands nothing between single quotes. A quote in the text closes them, adds an
// escaped quote and opens them again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// One pass from left to right, and what was replaced is not read again: "&amp;lt;" gives "&lt;",
// not "<".
std::string Unescaped(const std::string& text)
{
    static const struct {
        const char* pszEntity;
        char c;
    } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool bReplaced = false;
        if (text[i] == '&') {
            for (const auto& entity : entities) {
                std::string name = entity.pszEntity;
                if (text.compare(i, name.size(), name) == 0) {
                    out += entity.c;
                    i += name.size();
                    bReplaced = true;
                    break;
                }
            }
            size_t end = text.find(';', i);
            if (!bReplaced && text.compare(i, 3, "&#x") == 0 && end != std::string::npos) {
                // For "&#x41;" at i = 0, end is 5, the digits are "41" and the result is 'A'. The
                // cast keeps one byte.
                out += static_cast<char>(std::strtol(text.substr(i + 3, end - i - 3).c_str(), nullptr, 16));
                i = end + 1;
                bReplaced = true;
            }
        }
        // An ampersand that starts no known entity is copied like any other character.
        if (!bReplaced)
            out += text[i++];
    }
    return out;
}

// The value of attribute name="..." in one PDML line, or "".
std::string Attribute(const std::string& line, const char* pszName)
{
    // The leading space keeps "name" from matching inside "showname", and the =" after it keeps
    // "show" from matching there too.
    std::string key = std::string(" ") + pszName + "=\"";
    size_t at = line.find(key);
    if (at == std::string::npos)
        return std::string();
    at += key.size();
    size_t end = line.find('"', at);
    return Unescaped(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
}

}  // namespace

bool CTshark::Run(const std::string& arguments, std::string* pOutput, std::string* pError) const
{
    char errorPath[] = "/tmp/tshark-stderr.XXXXXX";
    int fd = mkstemp(errorPath);
    if (fd < 0) {
        *pError = "cannot make a temporary file";
        return false;
    }
    close(fd);
    // The three paths are quoted here but arguments is not, so a caller must quote whatever the
    // shell could split or expand. Standard error goes to a file, which leaves one pipe to drain.
    std::string command = Quoted(m_tshark) + " -n -X lua_script:" + Quoted(m_dissector) + " -r " + Quoted(m_capture) +
                          " " + arguments + " 2>" + Quoted(errorPath);
    FILE* pPipe = popen(command.c_str(), "r");
    if (pPipe == nullptr) {
        unlink(errorPath);
        *pError = "cannot start " + m_tshark;
        return false;
    }
    pOutput->clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pPipe)) > 0)
        pOutput->append(buffer, n);
    // This is a wait status, not the bare exit code: an exit with 1 appears as 256 in the message.
    int status = pclose(pPipe);
    std::ifstream errorFile(errorPath);
    std::string line, errors;
    while (std::getline(errorFile, line)) {
        // tshark's notice when it runs as root; anything else is a fault.
        if (line.find("Running as user") == std::string::npos)
            errors += line + "\n";
    }
    unlink(errorPath);
    if (status != 0 || !errors.empty()) {
        *pError = "tshark " + arguments + " failed (status " + std::to_string(status) + "): " + errors;
        return false;
    }
    return true;
}

bool CTshark::ReadPackets(std::vector<ShownPacket>* pPackets, std::string* pError) const
{
    std::string output;
    if (!Run("-T pdml", &output, pError))
        return false;
    pPackets->clear();
    std::istringstream lines(output);
    std::string line;
    ShownPacket* pPacket = nullptr;
    while (std::getline(lines, line)) {
        // Tested before the tags, so that a line which is itself a field marks its packet and is
        // still stored.
        if (line.find("Lua Error") != std::string::npos || line.find("_ws.lua.error") != std::string::npos) {
            if (pPacket == nullptr) {
                *pError = "Lua error outside a packet: " + line;
                return false;
            }
            pPacket->bLuaError = true;
        }
        if (line == "<packet>") {
            pPackets->emplace_back();
            // Taken again for each packet, since growing the vector may move the earlier ones.
            pPacket = &pPackets->back();
        } else if (line == "</packet>") {
            pPacket = nullptr;
        } else if (pPacket != nullptr && (line.find("<field ") != std::string::npos ||
                                          line.find("<proto ") != std::string::npos)) {
            // Nesting is dropped: protocols and fields at any depth land in one list, in document
            // order.
            ShownField field;
            field.name = Attribute(line, "name");
            field.show = Attribute(line, "show");
            field.showname = Attribute(line, "showname");
            pPacket->fields.push_back(field);
        }
    }
    return true;
}

bool CTshark::Select(const std::string& filter, std::vector<int>* pNumbers, std::string* pError) const
{
    std::string output;
    if (!Run("-Y " + Quoted(filter) + " -T fields -e frame.number", &output, pError))
        return false;
    pNumbers->clear();
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty())
            pNumbers->push_back(std::atoi(line.c_str()));
    }
    return true;
}
