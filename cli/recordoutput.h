// Cameras and access points as the command line prints them: an aligned
// table, CSV with a header line, or one JSON array. The cells are the
// window's own texts. A table shows every cell escaped (safetext.h); CSV and
// JSON keep every text exactly, CSV with its formula guard. bTerminal: the
// output goes to a terminal, where CSV too is shown escaped.
#pragma once

#include "records.h"

#include <ostream>
#include <string>
#include <vector>

// FORMAT_JSONL: one JSON object a line (JSON Lines), for line-wise tools.
enum OutputFormat { FORMAT_TABLE, FORMAT_CSV, FORMAT_JSON, FORMAT_JSONL };

// "table", "csv", "json", "jsonl" (and "text" as table); false for anything else.
bool ParseOutputFormat(const std::string& text, OutputFormat* pFormat);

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
                       bool bTerminal = false, bool bHeader = true);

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
};
void PrintTable(std::ostream& out, const TextTable& table, OutputFormat format, bool bTerminal = false);
// What PrintTable writes, as one text.
std::string FormatTable(const TextTable& table, OutputFormat format, bool bTerminal = false);
// The table PrintCameras prints (its rows the cameras' field texts); bMode:
// with the column "mode" (CameraModeWord) after "status", as CSV and JSON
// have it.
TextTable CameraTable(const std::vector<CameraRecord>& cameras, bool bHeader = true,
                      const std::vector<std::string>* pConflicts = nullptr, bool bMode = false);

// One CSV cell: with the formula guard of GuardCsvCell, and quoted when it
// holds a comma, a quote or a line break, or begins or ends with a blank.
std::string CsvCell(const std::string& text);
