// A plan from a spreadsheet: one camera a line, columns mac, ip, mask,
// gateway, mode, name, port, dns1, dns2, dns3, pppoe_user; an empty cell
// leaves that setting as it is (a name server 0.0.0.0 clears its slot).
// The whole plan is read and checked before anything is sent.
#pragma once

#include "networkchange.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::cli {

extern const char* const PLAN_COLUMNS[];
const int PLAN_COLUMN_COUNT = 11;

// A cell of a column that `list --format csv` prints and no request can
// carry (status, wifi, conflict): the plan may repeat what the camera
// reports, and is refused where it says anything else (CheckListedCells).
struct ListedCell {
    int nColumn = 0;    // 1-based
    std::string column; // "status", "wifi" or "conflict"
    std::string value;
};

struct PlanLine {
    int nLine = 0;  // 1-based line number in the file
    unsigned char mac[6] = {0, 0, 0, 0, 0, 0};
    NetworkChange change;
    std::vector<ListedCell> listed;  // the non-empty ones
    int nMacColumn = 1;              // 1-based
};

struct PlanError {
    int nLine = 0;
    int nColumn = 0;  // 1-based; 0 when the line as a whole is wrong
    std::string column;
    std::string reason;
};

// Reads the plan text. A first line that has a cell "mac" and no MAC in its
// first cell is a header that names the columns (any order, mac required);
// otherwise the columns come in the order above. The columns that `list
// --format csv` adds (wifi, status, conflict) may be named and are passed
// kept as ListedCell, so that a listing goes back as a plan; any other name is refused. A
// camera planned on two lines is refused with both lines named, unless
// bListingRepeats and both lines are listing rows (they carry a listed
// cell): a listing gives a camera heard at two addresses a row for each, and
// the caller refuses them once it knows which of them change anything
// (RepeatedCameraErrors). Blank lines and lines starting with '#' are
// skipped. A quoted cell may span lines. A cell that CSV output guarded
// against spreadsheet formulas ("'=...") is read without that apostrophe.
// Every bad cell gives one error; the lines come back only when there are
// none.
bool ReadPlan(const std::string& text, std::vector<PlanLine>* pLines, std::vector<PlanError>* pErrors,
              bool bListingRepeats = false);

// A camera on two lines of the plan: the later line, in its mac column,
// names the earlier one, as ReadPlan does.
std::vector<PlanError> RepeatedCameraErrors(const std::vector<PlanLine>& lines);

// The listed cells of a line against its camera as discovered: a status or
// wifi cell that differs from what the camera reports, or a conflict cell
// that names other cameras than those heard at its address (MACs of no
// camera heard are taken as hosts a probe found), is an error naming the
// column, since changing it changes nothing. pConflicting: the MACs (keys)
// of the other cameras heard at the camera's address.
std::vector<PlanError> CheckListedCells(const PlanLine& line, const CameraRecord& camera,
                                        const std::vector<uint64_t>& conflicting,
                                        const std::vector<uint64_t>& heardCameras);

// "plan.csv, line 4, column 2 (ip): IP Address: ..."
std::string FormatPlanError(const std::string& fileName, const PlanError& error);

// What the user is shown of a refused plan: the first MAX_PLAN_ERROR_LINES
// errors, then one line with how many more there are and the total. A file
// that is no plan at all must not flood the terminal.
const size_t MAX_PLAN_ERROR_LINES = 20;
std::vector<std::string> PlanErrorLines(const std::string& fileName, const std::vector<PlanError>& errors);

// Splits one CSV line into cells (quotes doubled inside quoted cells); false
// with the 1-based column of an unterminated quote. A quoted cell is its
// bytes between the quotes, every one (blanks outside the quotes are no
// part of it); an unquoted cell comes back untrimmed. pQuoted, when given,
// tells which cells were quoted.
bool SplitCsvLine(const std::string& line, std::vector<std::string>* pCells, int* pBadColumn,
                  std::vector<bool>* pQuoted = nullptr);

}  // namespace kestrova::cli
