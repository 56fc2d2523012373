// Cameras and access points as the command line prints them: an aligned
// table, CSV with a header line, or one JSON array. The cells are the
// window's own texts. A table shows every cell escaped (safetext.h); CSV and
// JSON keep every text exactly, CSV with its formula guard. bTerminal: the
// output goes to a terminal, where CSV too is shown escaped.
#pragma once

#include "records.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// FORMAT_JSONL: one JSON object a line (JSON Lines), for line-wise tools.
enum OutputFormat { FORMAT_TABLE, FORMAT_CSV, FORMAT_JSON, FORMAT_JSONL };

// "table", "csv", "json", "jsonl" (and "text" as table); false for anything else.
bool ParseOutputFormat(const std::string& text, OutputFormat* pFormat);

// An aligned table fitted to nColumns terminal columns: columns left out by
// their dropRank until the rest fits with every cuttable column at its
// cutAfter width; then, if it is still too wide, the widest cuttable
// columns cut, each cut cell ending in "..." (never narrower than its
// heading or 8 columns: a table of nothing but fixed columns may overflow).
// CSV and JSON are never fitted.
struct TableFit {
    size_t nColumns = 0;               // the width to fit; 0: every column whole
    std::vector<std::string> dropped;  // the columns left out, by their headings
    size_t nCutCells = 0;              // the cells shown cut
};

// The fields of a camera, in output order, and their values as texts.
extern const char* const CAMERA_FIELDS[];
const int CAMERA_FIELD_COUNT = 8;
std::string CameraFieldText(const CameraRecord& record, int nField);
// The addressing as a plan's mode column names it: "manual", "dhcp",
// "pppoe"; empty for a status outside the table. CSV and JSON listings
// carry it as the column "mode" after "status".
std::string CameraModeWord(const CameraRecord& record);

enum CameraSortKey { SORT_NONE, SORT_MAC, SORT_IP, SORT_NAME, SORT_STATUS };
bool ParseSortKey(const std::string& text, CameraSortKey* pKey);
// Stable: cameras equal under the key keep their discovery order.
void SortCameras(std::vector<CameraRecord>* pCameras, CameraSortKey key);

// pConflicts: one more column, "conflict", one text per camera.
void PrintCameras(std::ostream& out, const std::vector<CameraRecord>& cameras, OutputFormat format,
                  bool bTerminal = false, bool bHeader = true,
                  const std::vector<std::string>* pConflicts = nullptr);
void PrintAccessPoints(std::ostream& out, const std::vector<AccessPointRecord>& accessPoints, OutputFormat format,
                       bool bTerminal = false, bool bHeader = true, TableFit* pFit = nullptr);

// Rows of texts under a header, in any of the formats (JSON: one object per
// row, keyed by the header's names). Numeric columns are JSON numbers (the
// leading digits of the cell: "100%" is 100), flag columns JSON booleans
// ("YES" is true), list columns JSON arrays of the cell's space-separated
// items (a table and CSV show the cell as it is: one cell, no comma to quote).
struct TextTable {
    std::vector<std::string> header;
    std::vector<bool> numeric;
    std::vector<bool> flag;
    std::vector<bool> list;
    bool bHeader = true;  // false: table and CSV without their header line
    std::vector<std::vector<std::string>> rows;
    // How an aligned table gives way to a narrower terminal (TableFit):
    // dropRank, the columns that may be left out, 1 first, then 2, ... (0
    // or none: always shown); cutAfter, the columns whose cells may be cut,
    // each with the width it keeps whole while other columns can still be
    // left out (0 or none: never cut).
    std::vector<int> dropRank;
    std::vector<size_t> cutAfter;
};


// Sets how the column headed `heading` gives way (dropRank, cutAfter).
void FitColumn(TextTable* pTable, const std::string& heading, int nDropRank, size_t nCutAfter);

void PrintTable(std::ostream& out, const TextTable& table, OutputFormat format, bool bTerminal = false,
                TableFit* pFit = nullptr);
// What PrintTable writes, as one text.
std::string FormatTable(const TextTable& table, OutputFormat format, bool bTerminal = false,
                        TableFit* pFit = nullptr);
// The table PrintCameras prints (its rows the cameras' field texts); bMode:
// with the column "mode" (CameraModeWord) after "status", as CSV and JSON
// have it. On a narrow terminal it leaves out gateway, mask, port and
// wifi, in that order, and then cuts names (whole up to 32 columns) and
// conflicts (one MAC whole): the MAC, address and status always show.
TextTable CameraTable(const std::vector<CameraRecord>& cameras, bool bHeader = true,
                      const std::vector<std::string>* pConflicts = nullptr, bool bMode = false);

// One CSV cell: with the formula guard of GuardCsvCell, and quoted when it
// holds a comma, a quote or a line break, or begins or ends with a blank.
std::string CsvCell(const std::string& text);
