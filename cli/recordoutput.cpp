#include "recordoutput.h"

#include "fieldtext.h"
#include "networkchange.h"
#include "recordtexts.h"
#include "safetext.h"
#include "statustable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

const char* const CAMERA_FIELDS[] = {"mac", "ip", "mask", "gateway", "wifi", "status", "name", "port"};

namespace {

const char* const ACCESS_POINT_FIELDS[] = {"ssid", "channel", "mode", "encrypt", "mac", "signal"};

std::string CameraNameText(const CameraRecord& record)
{
    return FieldText(record.cameraName);
}

}  // namespace

bool ParseOutputFormat(const std::string& text, OutputFormat* pFormat)
{
    if (text == "table" || text == "text")
        *pFormat = FORMAT_TABLE;
    else if (text == "csv")
        *pFormat = FORMAT_CSV;
    else if (text == "json")
        *pFormat = FORMAT_JSON;
    else if (text == "jsonl")
        *pFormat = FORMAT_JSONL;
    else
        return false;
    return true;
}

std::string CameraFieldText(const CameraRecord& record, int nField)
{
    switch (nField) {
    case 6: return CameraNameText(record);
    case 7: return std::to_string(record.port1);
    default: return CameraCellText(record, nField);  // the window's first six cells
    }
}

std::string CameraModeWord(const CameraRecord& record)
{
    switch (AddressModeOfStatus(record.currentStatus)) {
    case ADDRESS_MANUAL: return "manual";
    case ADDRESS_DHCP: return "dhcp";
    case ADDRESS_PPPOE: return "pppoe";
    default: return std::string();
    }
}

bool ParseSortKey(const std::string& text, CameraSortKey* pKey)
{
    static const struct { const char* pszName; CameraSortKey key; } KEYS[] = {
        {"mac", SORT_MAC}, {"ip", SORT_IP}, {"name", SORT_NAME}, {"status", SORT_STATUS}};
    // Any case: "--sort MAC" is what one types after reading the column's heading.
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const auto& entry : KEYS) {
        if (lower == entry.pszName) {
            *pKey = entry.key;
            return true;
        }
    }
    return false;
}

namespace {

// ASCII letters in lower case, so that "alpha" and "Beta" sort as a reader
// expects; other bytes stay.
std::string Folded(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

const int STATUS_FIELD = 5;

std::vector<std::string> ListItems(const std::string& cell)
{
    std::vector<std::string> items;
    size_t nStart = 0;
    while (nStart < cell.size()) {
        size_t nEnd = cell.find(' ', nStart);
        if (nEnd == std::string::npos)
            nEnd = cell.size();
        if (nEnd > nStart)
            items.push_back(cell.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return items;
}

}  // namespace

void SortCameras(std::vector<CameraRecord>* pCameras, CameraSortKey key)
{
    if (key == SORT_NONE)
        return;  // the order of the replies
    std::vector<CameraRecord>& cameras = *pCameras;
    // The texts compared are made once per camera, not once per comparison,
    // and the records move once, at the end.
    std::vector<std::string> texts;
    if (key == SORT_NAME || key == SORT_STATUS) {
        texts.reserve(cameras.size());
        for (const CameraRecord& camera : cameras)
            texts.push_back(Folded(key == SORT_NAME ? CameraNameText(camera) : CameraFieldText(camera, STATUS_FIELD)));
    }
    std::vector<size_t> order(cameras.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto less = [&](size_t a, size_t b) {
        switch (key) {
        case SORT_MAC: return std::memcmp(cameras[a].mac, cameras[b].mac, 6) < 0;
        case SORT_IP: return AddressValue(cameras[a].ip) < AddressValue(cameras[b].ip);
        // By the status as printed, not by the code behind it.
        default: return texts[a] < texts[b];
        }
    };
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<CameraRecord> sorted;
    sorted.reserve(cameras.size());
    for (size_t i : order)
        sorted.push_back(cameras[i]);
    cameras.swap(sorted);
}

std::string CsvCell(const std::string& cell)
{
    std::string text = GuardCsvCell(cell);
    // Blanks at either end are quoted too: many readers trim an unquoted
    // cell, and a name must come back with every byte.
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    bool bEdgeBlank = !text.empty() && (blank(text.front()) || blank(text.back()));
    if (!bEdgeBlank && text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void FitColumn(TextTable* pTable, const std::string& heading, int nDropRank, size_t nCutAfter)
{
    for (size_t c = 0; c < pTable->header.size(); ++c) {
        if (pTable->header[c] != heading)
            continue;
        pTable->dropRank.resize(pTable->header.size(), 0);
        pTable->cutAfter.resize(pTable->header.size(), 0);
        pTable->dropRank[c] = nDropRank;
        pTable->cutAfter[c] = nCutAfter;
    }
}

void PrintTable(std::ostream& out, const TextTable& table, OutputFormat format, bool bTerminal, TableFit* pFit)
{
    out << FormatTable(table, format, bTerminal, pFit);
}

namespace {

// Bytes that a plain cell may hold, looked up instead of compared one rule
// at a time: every byte of every cell passes through here.
struct ByteClassTable {
    bool csvPlain[256];   // printable ASCII but the comma and the quote
    bool jsonPlain[256];  // printable ASCII but the quote and the backslash
    ByteClassTable()
    {
        for (int b = 0; b < 256; ++b) {
            bool bPrintable = b >= 0x20 && b < 0x7F;
            csvPlain[b] = bPrintable && b != ',' && b != '"';
            jsonPlain[b] = bPrintable && b != '"' && b != '\\';
        }
    }
};

const ByteClassTable& ByteClasses()
{
    static const ByteClassTable table;
    return table;
}

// A cell that CsvCell leaves exactly as it is, told without copying it:
// printable ASCII without a comma or a quote, no blank at either end, and
// not starting with a character that could make it a formula (the guard's
// characters and the apostrophe it adds). Anything else goes through
// CsvCell, so its rules stay the only rules.
bool IsPlainCsvCell(const std::string& cell)
{
    if (cell.empty())
        return true;
    char first = cell.front();
    if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\'' || first == ' ' ||
        cell.back() == ' ')
        return false;
    for (char c : cell) {
        if (!ByteClasses().csvPlain[static_cast<unsigned char>(c)])
            return false;
    }
    return true;
}

// Room for the rows still to come, reckoned from the first one's length: a
// text of megabytes is then not copied on its way as it grows. A row may be
// longer than the first by a whole name field and a little.
void ReserveRows(std::string* pText, size_t nFirstRowBytes, size_t nRowsLeft)
{
    pText->reserve(pText->size() + nRowsLeft * (nFirstRowBytes + 40) + 16);
}

std::string CsvText(const TextTable& table, bool bTerminal)
{
    size_t nColumns = table.header.size();
    std::string text;
    auto line = [&](const std::vector<std::string>& cells) {
        for (size_t c = 0; c < nColumns; ++c) {
            if (c > 0)
                text += ',';
            const std::string& cell = cells[c];
            if (IsPlainCsvCell(cell))
                text += cell;
            else  // the file keeps every name exactly; a terminal is shown it escaped
                text += CsvCell(bTerminal ? SafeText(cell) : cell);
        }
        text += '\n';
    };
    if (table.bHeader)
        line(table.header);
    for (size_t r = 0; r < table.rows.size(); ++r) {
        size_t nBefore = text.size();
        line(table.rows[r]);
        if (r == 0)
            ReserveRows(&text, text.size() - nBefore, table.rows.size() - 1);
    }
    return text;
}

// The widths of an aligned table's columns and which of them it shows when
// it must fit nLimit columns; widths are the columns' whole widths.
std::vector<size_t> FittedWidths(const TextTable& table, const std::vector<size_t>& widths, size_t nLimit,
                                 std::vector<bool>* pShown)
{
    std::vector<bool>& shown = *pShown;
    shown.assign(widths.size(), true);
    size_t nColumns = widths.size();
    auto rank = [&](size_t c) { return c < table.dropRank.size() ? table.dropRank[c] : 0; };
    auto cutAfter = [&](size_t c) { return c < table.cutAfter.size() ? table.cutAfter[c] : 0; };
    // The narrowest a cut column is made: its heading stays whole, and a
    // few characters before the mark still tell one cell from another.
    auto floor = [&](size_t c) {
        size_t nHeading = TextWidth(SafeText(table.header[c]));
        return std::min(widths[c], std::max<size_t>(nHeading, 8));
    };
    std::vector<size_t> fitted = widths;
    auto lineWidth = [&](bool bCutAfter) {
        size_t nWidth = 0, nShown = 0;
        for (size_t c = 0; c < nColumns; ++c) {
            if (!shown[c])
                continue;
            size_t nCell = widths[c];
            if (bCutAfter && cutAfter(c) > 0)
                nCell = std::min(nCell, std::max(cutAfter(c), floor(c)));
            nWidth += nCell;
            ++nShown;
        }
        return nWidth + (nShown > 0 ? 2 * (nShown - 1) : 0);
    };
    // Columns of least need go first, while the rest cannot fit with its
    // cuttable cells at the width they keep whole.
    while (lineWidth(true) > nLimit) {
        size_t nDrop = nColumns;
        for (size_t c = 0; c < nColumns; ++c) {
            if (shown[c] && rank(c) > 0 && (nDrop == nColumns || rank(c) < rank(nDrop)))
                nDrop = c;
        }
        if (nDrop == nColumns || std::count(shown.begin(), shown.end(), true) < 2)
            break;  // one column at least is always shown
        shown[nDrop] = false;
    }
    // Then the widest cuttable column gives a column at a time, down to its floor.
    size_t nWidth = lineWidth(false);
    while (nWidth > nLimit) {
        size_t nWidest = nColumns;
        for (size_t c = 0; c < nColumns; ++c) {
            if (shown[c] && cutAfter(c) > 0 && fitted[c] > floor(c) &&
                (nWidest == nColumns || fitted[c] > fitted[nWidest]))
                nWidest = c;
        }
        if (nWidest == nColumns)
            break;  // nothing left to give: the line is wider than the terminal
        --fitted[nWidest];
        --nWidth;
    }
    return fitted;
}

// A table is read on a terminal: every cell escaped, so that one row is one
// line and no cell can act on the terminal.
std::string AlignedText(const TextTable& table, TableFit* pFit)
{
    size_t nColumns = table.header.size();
    // Most cells are printable ASCII, which SafeText leaves as it is and
    // where a byte is a column: they are used in place, only the others
    // are escaped into copies.
    std::vector<std::string> escaped;
    std::vector<const std::string*> shown;
    std::vector<size_t> cellWidths;
    shown.reserve((table.rows.size() + 1) * nColumns);
    cellWidths.reserve(shown.capacity());
    std::vector<size_t> widths(nColumns, 0);
    std::vector<size_t> escapedAt;
    auto take = [&](const std::vector<std::string>& cells) {
        for (size_t c = 0; c < nColumns; ++c) {
            const std::string& cell = cells[c];
            size_t nWidth;
            if (IsPlainAscii(cell)) {
                shown.push_back(&cell);
                nWidth = cell.size();
            } else {
                escapedAt.push_back(shown.size());
                shown.push_back(nullptr);
                escaped.push_back(SafeText(cell));
                nWidth = TextWidth(escaped.back());
            }
            cellWidths.push_back(nWidth);
            widths[c] = std::max(widths[c], nWidth);
        }
    };
    if (table.bHeader)
        take(table.header);
    for (const auto& row : table.rows)
        take(row);
    for (size_t i = 0; i < escapedAt.size(); ++i)  // stable now that escaped is complete
        shown[escapedAt[i]] = &escaped[i];
    std::vector<size_t> fitted = widths;
    std::vector<bool> columnShown(nColumns, true);
    if (pFit != nullptr && pFit->nColumns > 0 && nColumns > 0) {
        fitted = FittedWidths(table, widths, pFit->nColumns, &columnShown);
        for (size_t c = 0; c < nColumns; ++c) {
            if (!columnShown[c])
                pFit->dropped.push_back(table.header[c]);
        }
    }
    size_t nLast = 0;  // the last column shown ends its line without blanks
    size_t nLineWidth = 0;
    for (size_t c = 0; c < nColumns; ++c) {
        if (columnShown[c]) {
            nLast = c;
            nLineWidth += fitted[c] + 2;
        }
    }
    std::string text;
    text.reserve(shown.size() / (nColumns > 0 ? nColumns : 1) * (nLineWidth + 1) + 64);
    std::string cut;
    for (size_t i = 0; i < shown.size(); ++i) {
        size_t c = i % nColumns;
        if (!columnShown[c])
            continue;
        size_t nCellWidth = cellWidths[i];
        if (nCellWidth <= fitted[c]) {
            text += *shown[i];
        } else {
            // Cut from the cell itself, so that an escape is never split.
            size_t nRow = i / nColumns;
            const std::string& cell =
                table.bHeader && nRow == 0 ? table.header[c] : table.rows[nRow - (table.bHeader ? 1 : 0)][c];
            cut = SafeTextFitted(cell, fitted[c]);
            nCellWidth = TextWidth(cut);
            text += cut;
            ++pFit->nCutCells;
        }
        if (c != nLast)
            text.append(fitted[c] > nCellWidth ? fitted[c] - nCellWidth + 2 : 2, ' ');
        else
            text += '\n';
    }
    return text;
}

// JSON as the library writes it (dump with an indentation of 2, or on one
// line), written here directly: building the library's value of every row
// and then dumping it cost several times the rest of a listing. Texts that
// need no escaping (printable ASCII without a quote or a backslash) are
// copied between quotes, which is exactly what the library writes for
// them; any other text is written by the library itself, invalid UTF-8
// replaced as before, and made inert (InertJson) on its own: the rest of
// the output is ASCII, so this is what InertJson of the whole would give.
void AppendJsonString(std::string* pText, const std::string& value)
{
    bool bPlain = true;
    for (char c : value) {
        if (!ByteClasses().jsonPlain[static_cast<unsigned char>(c)]) {
            bPlain = false;
            break;
        }
    }
    if (bPlain) {
        *pText += '"';
        *pText += value;
        *pText += '"';
        return;
    }
    *pText += InertJson(
        nlohmann::ordered_json(value).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

enum JsonKind { JSON_TEXT, JSON_NUMBER, JSON_FLAG, JSON_LIST };

// What every row's object repeats, made once per table: each member's kind
// and the text before its value (separator, line break, indentation, key).
struct JsonLayout {
    std::vector<JsonKind> kinds;
    std::vector<std::string> before;
    std::string close;  // after the last member
    int nIndent;        // of the members' lines, -1 on one line
};

JsonLayout MakeJsonLayout(const TextTable& table, int nObjectIndent)
{
    JsonLayout layout;
    layout.nIndent = nObjectIndent >= 0 ? nObjectIndent + 2 : -1;
    for (size_t c = 0; c < table.header.size(); ++c) {
        bool bNumber = c < table.numeric.size() && table.numeric[c];
        bool bFlag = c < table.flag.size() && table.flag[c];
        bool bList = c < table.list.size() && table.list[c];
        layout.kinds.push_back(bList ? JSON_LIST : bNumber ? JSON_NUMBER : bFlag ? JSON_FLAG : JSON_TEXT);
        std::string before = c == 0 ? "{" : ",";
        if (layout.nIndent >= 0)
            before += "\n" + std::string(static_cast<size_t>(layout.nIndent), ' ');
        AppendJsonString(&before, table.header[c]);
        before += layout.nIndent >= 0 ? ": " : ":";
        layout.before.push_back(before);
    }
    if (table.header.empty())
        layout.close = "{}";
    else if (nObjectIndent >= 0)
        layout.close = "\n" + std::string(static_cast<size_t>(nObjectIndent), ' ') + "}";
    else
        layout.close = "}";
    return layout;
}

// nIndent: the indentation of the line the value starts on, -1 on one line.
void AppendJsonValue(std::string* pText, JsonKind kind, const std::string& cell, int nIndent)
{
    switch (kind) {
    case JSON_LIST: {
        std::vector<std::string> items = ListItems(cell);
        if (items.empty()) {
            *pText += "[]";
            return;
        }
        *pText += '[';
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0)
                *pText += ',';
            if (nIndent >= 0) {
                *pText += '\n';
                pText->append(static_cast<size_t>(nIndent) + 2, ' ');
            }
            AppendJsonString(pText, items[i]);
        }
        if (nIndent >= 0) {
            *pText += '\n';
            pText->append(static_cast<size_t>(nIndent), ' ');
        }
        *pText += ']';
        return;
    }
    case JSON_NUMBER:
        *pText += std::to_string(std::stoll(cell));  // the program's own digits
        return;
    case JSON_FLAG:
        *pText += cell == "YES" ? "true" : "false";
        return;
    case JSON_TEXT:
        AppendJsonString(pText, cell);
        return;
    }
}

// One row as an object. The header's names are distinct.
void AppendJsonObject(std::string* pText, const JsonLayout& layout, const std::vector<std::string>& row)
{
    for (size_t c = 0; c < layout.kinds.size(); ++c) {
        *pText += layout.before[c];
        AppendJsonValue(pText, layout.kinds[c], row[c], layout.nIndent);
    }
    *pText += layout.close;
}

// JSON escapes every control character itself. Texts from cameras are bytes
// of their code page: a byte that is not UTF-8 becomes U+FFFD (the valid
// rest stays exact), so the output is always valid JSON.
std::string JsonText(const TextTable& table, bool bLines)
{
    std::string text;
    if (bLines) {
        JsonLayout layout = MakeJsonLayout(table, -1);
        for (size_t r = 0; r < table.rows.size(); ++r) {
            AppendJsonObject(&text, layout, table.rows[r]);
            text += '\n';
            if (r == 0)
                ReserveRows(&text, text.size(), table.rows.size() - 1);
        }
        return text;
    }
    if (table.rows.empty())
        return "[]\n";
    JsonLayout layout = MakeJsonLayout(table, 2);
    text += '[';
    for (size_t r = 0; r < table.rows.size(); ++r) {
        size_t nBefore = text.size();
        text += r > 0 ? ",\n  " : "\n  ";
        AppendJsonObject(&text, layout, table.rows[r]);
        if (r == 0)
            ReserveRows(&text, text.size() - nBefore + 1, table.rows.size() - 1);
    }
    text += "\n]\n";
    return text;
}

}  // namespace

std::string FormatTable(const TextTable& table, OutputFormat format, bool bTerminal, TableFit* pFit)
{
    if (format == FORMAT_JSON || format == FORMAT_JSONL)
        return JsonText(table, format == FORMAT_JSONL);
    if (format == FORMAT_CSV)
        return CsvText(table, bTerminal);
    return AlignedText(table, pFit);
}

void PrintCameras(std::ostream& out, const std::vector<CameraRecord>& cameras, OutputFormat format, bool bTerminal,
                  bool bHeader, const std::vector<std::string>* pConflicts)
{
    PrintTable(out, CameraTable(cameras, bHeader, pConflicts, format != FORMAT_TABLE), format, bTerminal);
}

TextTable CameraTable(const std::vector<CameraRecord>& cameras, bool bHeader, const std::vector<std::string>* pConflicts,
                      bool bMode)
{
    // The addressing as a plan's mode column takes it, after the status, so
    // that a listing goes back as a plan; a table has it in its status.
    const int MODE_AT = STATUS_FIELD + 1;
    TextTable table;
    table.bHeader = bHeader;
    table.header.assign(CAMERA_FIELDS, CAMERA_FIELDS + CAMERA_FIELD_COUNT);
    if (bMode)
        table.header.insert(table.header.begin() + MODE_AT, "mode");
    const size_t nFields = table.header.size();
    table.numeric.assign(nFields, false);
    table.numeric[nFields - 1] = true;  // port
    table.flag.assign(nFields, false);
    table.flag[4] = true;  // wifi
    table.rows.reserve(cameras.size());
    for (const CameraRecord& camera : cameras) {
        std::vector<std::string> row;
        row.reserve(nFields + 1);  // and the conflict
        for (int f = 0; f < CAMERA_FIELD_COUNT; ++f) {
            if (bMode && f == MODE_AT)
                row.push_back(CameraModeWord(camera));
            row.push_back(CameraFieldText(camera, f));
        }
        table.rows.push_back(std::move(row));
    }
    if (pConflicts != nullptr) {
        table.header.push_back("conflict");
        table.numeric.push_back(false);
        table.flag.push_back(false);
        for (size_t i = 0; i < table.rows.size(); ++i)
            table.rows[i].push_back(i < pConflicts->size() ? (*pConflicts)[i] : std::string());
    }
    // What a terminal too narrow for the whole gives up first: the
    // addressing around the address, then port and wifi; a name (up to
    // 32 bytes from the wire) stays whole while any of those can go.
    FitColumn(&table, "gateway", 1, 0);
    FitColumn(&table, "mask", 2, 0);
    FitColumn(&table, "port", 3, 0);
    FitColumn(&table, "wifi", 4, 0);
    FitColumn(&table, "name", 0, 32);
    FitColumn(&table, "conflict", 0, 17);
    return table;
}

void PrintAccessPoints(std::ostream& out, const std::vector<AccessPointRecord>& accessPoints, OutputFormat format,
                       bool bTerminal, bool bHeader, TableFit* pFit)
{
    TextTable table;
    table.bHeader = bHeader;
    table.header.assign(ACCESS_POINT_FIELDS, ACCESS_POINT_FIELDS + ACCESS_POINT_COLUMNS);
    table.numeric.assign(ACCESS_POINT_COLUMNS, false);
    table.numeric[1] = true;  // channel
    table.numeric[5] = true;  // signal, in per cent
    for (const AccessPointRecord& ap : accessPoints) {
        std::vector<std::string> row;
        for (int c = 0; c < ACCESS_POINT_COLUMNS; ++c)
            row.push_back(AccessPointCellText(ap, c));
        // An encryption the window has no name for keeps its code here.
        if (row[3].empty())
            row[3] = std::to_string(ap.encrypt);
        table.rows.push_back(std::move(row));
    }
    // The mode and the channel matter least for choosing an access point;
    // an SSID (up to 33 bytes) stays whole while they can go.
    FitColumn(&table, "mode", 1, 0);
    FitColumn(&table, "channel", 2, 0);
    FitColumn(&table, "ssid", 0, 33);
    PrintTable(out, table, format, bTerminal, pFit);
}
