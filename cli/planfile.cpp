#include "planfile.h"

#include "addressplan.h"
#include "arpprobe.h"
#include "optionwords.h"
#include "recordtexts.h"
#include "safetext.h"
#include "settingsrules.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace kestrova::cli {

const char* const PLAN_COLUMNS[] = {"mac",  "ip",   "mask", "gateway", "mode",      "name",
                                    "port", "dns1", "dns2", "dns3",    "pppoe_user"};

namespace {

// Columns that `list --format csv` prints and a plan has no use for: a
// listing goes back as a plan with them in place, and they are passed over.
const char* const LIST_ONLY_COLUMNS[] = {"wifi", "status", "conflict"};

enum PlanColumn {
    COL_MAC, COL_IP, COL_MASK, COL_GATEWAY, COL_MODE, COL_NAME, COL_PORT, COL_DNS1, COL_DNS2, COL_DNS3, COL_PPPOE_USER
};

// A cell's address is read, then refused when no camera can use it. The
// reason alone: the message stands in its plan column already.
std::string WithRule(const FieldProblem& read, const FieldProblem& rule)
{
    return read.empty() ? rule.reason : read.reason;
}

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Takes one cell into the plan line; the reason when it is refused.
std::string TakeCell(int column, const std::string& cell, PlanLine* pLine)
{
    NetworkChange& change = pLine->change;
    switch (column) {
    case COL_MAC:
        if (!ParseMacText(cell, pLine->mac))
            return "a MAC address such as 02:4B:00:00:00:0A is required";
        return NotCameraMacReason(pLine->mac);
    case COL_IP: {
        change.hasIp = true;
        FieldProblem read = TakeAddress(SettingField::IP_ADDRESS, cell, change.ip);
        std::string reason = read.empty() ? UnusableClass(AddressValue(change.ip)) : std::string();
        return read.empty() && !reason.empty() ? reason + "." : read.reason;
    }
    case COL_MASK: {
        change.hasMask = true;
        FieldProblem read = TakeNetMask(cell, change.mask);
        return WithRule(read, read.empty() ? CheckUsableMask(AddressValue(change.mask)) : FieldProblem());
    }
    case COL_GATEWAY: {
        change.hasGateway = true;
        FieldProblem read = TakeAddress(SettingField::GATEWAY, cell, change.gateway);
        return WithRule(read, read.empty() ? CheckGateway(AddressValue(change.gateway), 0, 0) : FieldProblem());
    }
    case COL_DNS1:
    case COL_DNS2:
    case COL_DNS3: {
        int n = column - COL_DNS1;
        change.hasDns[n] = true;
        FieldProblem read = TakeAddress(SettingField::NAME_SERVER, cell, change.dns[n]);
        return WithRule(read, read.empty() ? CheckNameServer(AddressValue(change.dns[n]), true) : FieldProblem());
    }
    case COL_PPPOE_USER:
        change.hasUser = true;
        return TakeText(SettingField::USER_NAME, cell, MAX_TEXT_CHARS, &change.user).reason;
    case COL_MODE:
        return ParseAddressMode(Lower(cell), &change.addressMode)
                   ? std::string()
                   : "mode must be static, dhcp or pppoe (\"" + cell.substr(0, 20) + "\" was given)";
    case COL_NAME:
        change.hasName = true;
        return TakeText(SettingField::CAMERA_NAME, cell, MAX_TEXT_CHARS, &change.name).reason;
    case COL_PORT:
        change.hasPort = true;
        return TakePort(cell, &change.port).reason;
    default:
        return "unknown column";
    }
}

// Where the record that starts at nStart ends: the first line feed outside a
// quoted cell (a quoted cell may hold line breaks, as a camera's name may),
// else the end of the text. Quotes open a cell only at its start, as in
// SplitCsvLine; a comment line ends at its line feed.
size_t RecordEnd(const std::string& text, size_t nStart)
{
    size_t nFirst = text.find_first_not_of(" \t", nStart);
    if (nFirst != std::string::npos && text[nFirst] == '#') {
        size_t nEnd = text.find('\n', nStart);
        return nEnd == std::string::npos ? text.size() : nEnd;
    }
    bool bQuoted = false;
    bool bCellBlank = true;  // nothing but blanks since the cell began
    bool bWasQuoted = false;
    for (size_t i = nStart; i < text.size(); ++i) {
        char c = text[i];
        if (bQuoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                ++i;
            else if (c == '"')
                bQuoted = false;
        } else if (c == '\n') {
            return i;
        } else if (c == ',') {
            bCellBlank = true;
            bWasQuoted = false;
        } else if (c == '"' && bCellBlank && !bWasQuoted) {
            bQuoted = true;
            bWasQuoted = true;
            bCellBlank = false;
        } else if (c != ' ' && c != '\t') {
            bCellBlank = false;
        }
    }
    return text.size();
}

// Columns of a header are numbered as PLAN_COLUMNS; the listed ones follow.
const int LISTED_COLUMN_BASE = 100;
const int LISTED_COLUMN_COUNT = 3;

// The listed column the header cell names (its place in LIST_ONLY_COLUMNS), or -1.
int ListOnlyColumn(const std::string& cell)
{
    for (int i = 0; i < LISTED_COLUMN_COUNT; ++i) {
        if (Lower(cell) == LIST_ONLY_COLUMNS[i])
            return i;
    }
    return -1;
}

const char* ColumnName(int nOrder)
{
    if (nOrder >= LISTED_COLUMN_BASE)
        return LIST_ONLY_COLUMNS[nOrder - LISTED_COLUMN_BASE];
    return nOrder >= 0 ? PLAN_COLUMNS[nOrder] : nullptr;
}

// The first line names the columns when one of its cells is "mac" and its
// first cell is no MAC address: a plan without a header starts each line
// with the camera's MAC, and a header may name its columns in any order.
bool IsHeader(const std::vector<std::string>& cells)
{
    unsigned char mac[6];
    if (ParseMacText(cells[0], mac))
        return false;
    return std::any_of(cells.begin(), cells.end(), [](const std::string& cell) { return Lower(cell) == "mac"; });
}

}  // namespace

bool SplitCsvLine(const std::string& line, std::vector<std::string>* pCells, int* pBadColumn,
                  std::vector<bool>* pQuoted)
{
    pCells->assign(1, std::string());
    std::vector<bool> quoted(1, false);
    bool bQuoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        std::string& cell = pCells->back();
        if (bQuoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                bQuoted = false;
            } else {
                cell += c;
            }
        } else if (c == ',') {
            pCells->push_back(std::string());
            quoted.push_back(false);
        } else if (c == '"' && Trim(cell).empty() && !quoted.back()) {
            cell.clear();
            bQuoted = true;
            quoted.back() = true;
        } else if (!quoted.back() || (c != ' ' && c != '\t')) {
            // After a quoted cell's closing quote only blanks are expected;
            // anything else is kept, blanks are not.
            cell += c;
        }
    }
    if (pQuoted != nullptr)
        *pQuoted = quoted;
    if (bQuoted) {
        *pBadColumn = static_cast<int>(pCells->size());
        return false;
    }
    return true;
}

namespace {

std::string AlsoPlanned(const unsigned char mac[6], int nEarlierLine)
{
    return FormatMacColons(mac) + " is also planned on line " + std::to_string(nEarlierLine) +
           "; a camera may be planned once";
}

}  // namespace

std::vector<PlanError> RepeatedCameraErrors(const std::vector<PlanLine>& lines)
{
    std::map<std::string, int> macLines;
    std::vector<PlanError> errors;
    for (const PlanLine& line : lines) {
        auto planned = macLines.emplace(std::string(reinterpret_cast<const char*>(line.mac), 6), line.nLine);
        if (!planned.second)
            errors.push_back(PlanError{line.nLine, line.nMacColumn, "mac", AlsoPlanned(line.mac, planned.first->second)});
    }
    return errors;
}

bool ReadPlan(const std::string& text, std::vector<PlanLine>* pLines, std::vector<PlanError>* pErrors,
              bool bListingRepeats)
{
    pLines->clear();
    pErrors->clear();
    std::vector<int> order;
    for (int c = 0; c < PLAN_COLUMN_COUNT; ++c)
        order.push_back(c);
    std::map<std::string, int> macLines;  // each camera's line
    std::set<std::string> listingMacs;    // those whose first line is a listing row
    bool bFirst = true;
    size_t nStart = 0;
    // Spreadsheets on Windows start UTF-8 files with a byte-order mark.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        nStart = 3;
    // "Unicode text" from a spreadsheet is UTF-16: every other byte zero.
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0 ||
        text.find('\0') < std::min(text.size(), size_t(200))) {
        pErrors->push_back(PlanError{1, 0, std::string(),
                                     "the plan is UTF-16 text (a spreadsheet's \"Unicode text\"), not CSV; save it "
                                     "as \"CSV UTF-8\" or plain CSV"});
        return false;
    }
    for (int nNextLine = 1; nStart < text.size();) {
        size_t nEnd = RecordEnd(text, nStart);
        std::string line = text.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        // A record that spans lines is named by its first.
        const int nLine = nNextLine;
        nNextLine += 1 + static_cast<int>(std::count(line.begin(), line.end(), '\n'));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (Trim(line).empty() || Trim(line)[0] == '#')
            continue;
        auto fail = [&](int nColumn, const std::string& reason) {
            PlanError error;
            error.nLine = nLine;
            error.nColumn = nColumn;
            // A column the header named wrongly has no name of ours.
            if (nColumn > 0 && static_cast<size_t>(nColumn) <= order.size() &&
                order[static_cast<size_t>(nColumn - 1)] >= 0)
                error.column = ColumnName(order[static_cast<size_t>(nColumn - 1)]);
            error.reason = reason;
            pErrors->push_back(error);
        };
        std::vector<std::string> raw;
        std::vector<bool> quoted;
        int nBadColumn = 0;
        if (!SplitCsvLine(line, &raw, &nBadColumn, &quoted)) {
            fail(nBadColumn, "a quoted cell is not closed");
            continue;
        }
        // The header's names and the cells of values are trimmed; texts
        // (name, user) keep every byte, quoted or not, and so does every
        // quoted cell. A cell the formula guard marked comes back as it was.
        std::vector<std::string> cells(raw.size());
        for (size_t c = 0; c < raw.size(); ++c)
            cells[c] = UnguardCsvCell(quoted[c] ? raw[c] : Trim(raw[c]));
        // Spreadsheets in many languages save CSV with semicolons: the
        // first line would be one cell holding them all.
        if (bFirst && cells.size() == 1 && line.find(';') != std::string::npos) {
            fail(0, "its cells are separated by \";\" (as spreadsheets save CSV in some languages); a plan's "
                    "cells are separated by commas: save it as CSV with commas");
            return false;
        }
        // A row a spreadsheet left with empty cells only (",,,,") names no camera.
        if (std::all_of(cells.begin(), cells.end(), [](const std::string& cell) { return cell.empty(); }))
            continue;
        if (bFirst && IsHeader(cells)) {
            bFirst = false;
            order.clear();
            for (size_t c = 0; c < cells.size(); ++c) {
                const char* const* pEnd = PLAN_COLUMNS + PLAN_COLUMN_COUNT;
                const char* const* pFound =
                    std::find_if(PLAN_COLUMNS, pEnd, [&](const char* psz) { return Lower(cells[c]) == psz; });
                int nListed = pFound == pEnd ? ListOnlyColumn(cells[c]) : -1;
                if (nListed >= 0 && std::find(order.begin(), order.end(), LISTED_COLUMN_BASE + nListed) != order.end()) {
                    order.push_back(-1);
                    pErrors->push_back(PlanError{nLine, static_cast<int>(c + 1), cells[c], "column named twice"});
                } else if (nListed >= 0) {
                    order.push_back(LISTED_COLUMN_BASE + nListed);
                } else if (pFound == pEnd) {
                    order.push_back(-1);
                    PlanError error{nLine, static_cast<int>(c + 1), cells[c],
                                    "unknown column; the columns are mac, ip, mask, gateway, mode, name, port, "
                                    "dns1, dns2, dns3, pppoe_user"};
                    pErrors->push_back(error);
                } else if (std::find(order.begin(), order.end(), int(pFound - PLAN_COLUMNS)) != order.end()) {
                    order.push_back(-1);
                    pErrors->push_back(PlanError{nLine, static_cast<int>(c + 1), cells[c], "column named twice"});
                } else {
                    order.push_back(static_cast<int>(pFound - PLAN_COLUMNS));
                }
            }
            continue;
        }
        bFirst = false;
        if (cells.size() > order.size()) {
            fail(0, "has " + std::to_string(cells.size()) + " cells; the plan has " + std::to_string(order.size()) +
                        " columns");
            continue;
        }
        PlanLine plan;
        plan.nLine = nLine;
        bool bHasMac = false;
        size_t nErrorsBefore = pErrors->size();
        for (size_t c = 0; c < order.size(); ++c) {
            if (order[c] < 0)
                continue;
            bool bText = order[c] == COL_NAME || order[c] == COL_PPPOE_USER;
            // An unquoted text cell of blanks alone is an empty cell, as a
            // spreadsheet writes one; blanks around a text are the text's.
            bool bUntrimmed = c < cells.size() && bText && !quoted[c] && !cells[c].empty();
            const std::string cell =
                c >= cells.size() ? std::string() : bUntrimmed ? UnguardCsvCell(raw[c]) : cells[c];
            if (order[c] >= LISTED_COLUMN_BASE) {
                if (!cell.empty())
                    plan.listed.push_back(ListedCell{static_cast<int>(c + 1), ColumnName(order[c]), cell});
                continue;
            }
            if (order[c] == COL_MAC)
                bHasMac = true;
            if (cell.empty() && order[c] != COL_MAC)
                continue;  // empty: unchanged
            std::string reason = TakeCell(order[c], cell, &plan);
            if (!reason.empty())
                fail(static_cast<int>(c + 1), reason);
        }
        if (!bHasMac) {
            fail(0, "the plan has no mac column");
            continue;
        }
        if (pErrors->size() != nErrorsBefore)
            continue;
        plan.nMacColumn = static_cast<int>(std::find(order.begin(), order.end(), int(COL_MAC)) - order.begin()) + 1;
        std::string key(reinterpret_cast<const char*>(plan.mac), 6);
        auto planned = macLines.emplace(key, nLine);
        if (!plan.listed.empty() && planned.second)
            listingMacs.insert(key);
        // A listing's rows of one camera are kept for the caller to weigh.
        bool bListingRepeat = bListingRepeats && !plan.listed.empty() && listingMacs.count(key) != 0;
        if (!planned.second && !bListingRepeat) {
            // Both lines named: the user decides which one holds the camera's settings.
            fail(plan.nMacColumn, AlsoPlanned(plan.mac, planned.first->second));
            continue;
        }
        pLines->push_back(plan);
    }
    if (!pErrors->empty())
        pLines->clear();
    return pErrors->empty();
}

namespace {

bool SameWord(const std::string& a, const std::string& b)
{
    return Lower(a) == Lower(b);
}

// "02:4B:00:00:00:0A 02:4B:00:00:00:0B" as MAC keys; false when an item is no MAC.
bool ParseMacItems(const std::string& text, std::vector<uint64_t>* pKeys)
{
    size_t nStart = 0;
    while (nStart < text.size()) {
        size_t nEnd = text.find_first_of(" ,;", nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        if (nEnd > nStart) {
            unsigned char mac[6];
            if (!ParseMacText(text.substr(nStart, nEnd - nStart), mac))
                return false;
            uint64_t key = 0;
            for (unsigned char b : mac)
                key = (key << 8) | b;
            pKeys->push_back(key);
        }
        nStart = nEnd + 1;
    }
    return true;
}

}  // namespace

std::vector<PlanError> CheckListedCells(const PlanLine& line, const CameraRecord& camera,
                                        const std::vector<uint64_t>& conflicting,
                                        const std::vector<uint64_t>& heardCameras)
{
    std::vector<PlanError> errors;
    for (const ListedCell& cell : line.listed) {
        std::string reason;
        if (cell.column == "status") {
            std::string own = CameraCellText(camera, 5);
            if (!SameWord(cell.value, own))
                reason = "the status cannot be set: the camera reports " + own + " (\"" +
                         SafeTextClipped(cell.value, 24) + "\" was given); the mode column sets the addressing";
        } else if (cell.column == "wifi") {
            std::string own = CameraCellText(camera, 4);
            if (!SameWord(cell.value, own))
                reason = "wifi is the camera's hardware and cannot be set: the camera reports " + own + " (\"" +
                         SafeTextClipped(cell.value, 24) + "\" was given)";
        } else {
            std::vector<uint64_t> named;
            if (!ParseMacItems(cell.value, &named)) {
                reason = "a conflict cannot be set; the cell holds MAC addresses as list prints them, or nothing";
            } else {
                // The cameras the cell names must be those heard at the
                // address; other MACs were found by a probe, which apply
                // need not repeat.
                bool bSame = std::all_of(conflicting.begin(), conflicting.end(), [&](uint64_t k) {
                    return std::find(named.begin(), named.end(), k) != named.end();
                });
                for (uint64_t k : named) {
                    bool bCamera = std::find(heardCameras.begin(), heardCameras.end(), k) != heardCameras.end();
                    bool bConflicting = std::find(conflicting.begin(), conflicting.end(), k) != conflicting.end();
                    bSame = bSame && (!bCamera || bConflicting);
                }
                if (!bSame)
                    reason = "a conflict cannot be set: the cameras heard at " + FormatIPv4(camera.ip) + " besides it are " +
                             (conflicting.empty() ? std::string("none") : MacKeysText(conflicting)) +
                             "; leave the cell as listed or empty";
            }
        }
        if (!reason.empty())
            errors.push_back(PlanError{line.nLine, cell.nColumn, cell.column, reason});
    }
    return errors;
}

std::string FormatPlanError(const std::string& fileName, const PlanError& error)
{
    std::string text = fileName + ", line " + std::to_string(error.nLine);
    // A header cell can be a whole line long: enough of it to recognise.
    if (error.nColumn > 0)
        text += ", column " + std::to_string(error.nColumn) +
                (error.column.empty() ? "" : " (" + SafeTextClipped(error.column, 40) + ")");
    return text + ": " + error.reason;
}

std::vector<std::string> PlanErrorLines(const std::string& fileName, const std::vector<PlanError>& errors)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < errors.size() && i < MAX_PLAN_ERROR_LINES; ++i)
        lines.push_back(FormatPlanError(fileName, errors[i]));
    std::string total = "the plan has " + std::to_string(errors.size()) + " error(s); nothing was sent";
    if (errors.size() > MAX_PLAN_ERROR_LINES)
        lines.push_back("... and " + std::to_string(errors.size() - MAX_PLAN_ERROR_LINES) + " more; " + total);
    else
        lines.push_back(total);
    return lines;
}

}  // namespace kestrova::cli
