// history: what `watch --db` recorded of one camera or of all, oldest first,
// with the values before and after each change.
#include "commandoptions.h"
#include "commands.h"
#include "outputwidth.h"
#include "networkchange.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "safetext.h"
#include "watchtracker.h"
#ifdef KESTROVA_SITE_MEMORY
#include "sitememory.h"
#endif

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

// Reads recorded camera events from a database file and prints them as a JSON array, as JSON lines
// or as a table. RunHistory checks the MAC and the time, loads the matching events, and formats
// them through EventJson or ChangesText. It exists in two forms with one signature: without
// KESTROVA_SITE_MEMORY it only reports that this build keeps no history. AddHistoryCommand
// registers the command the same way for both.
struct HistoryOptions {
    std::string mac;
    std::string db;
    std::string since;
    std::string format = "table";
    bool bNoHeader = false;
    bool bWide = false;
};

#ifdef KESTROVA_SITE_MEMORY

using kestrova::cli::StoredChange;
using kestrova::cli::StoredEvent;
using kestrova::cli::WatchPairValue;

// Undoes the packing in RunHistory, highest byte first. For the key 0x024B0000000A, b = 0 shifts
// by 40 and gives 02, and b = 5 shifts by 0 and gives 0A.
std::string MacOfKey(uint64_t key)
{
    unsigned char mac[6];
    for (int b = 0; b < 6; ++b)
        mac[b] = static_cast<unsigned char>((key >> (40 - 8 * b)) & 0xFF);
    return FormatMacColons(mac);
}

// "ip=10.0.0.5->10.0.0.9 name=Gate" (a value without a before is new).
std::string ChangesText(const StoredEvent& event)
{
    std::string text;
    for (const StoredChange& change : event.changes) {
        if (!text.empty())
            text += " ";
        text += change.field + "=";
        // The arrow is written only when both sides exist; a change with one side shows that value
        // alone, as in "name=Gate".
        if (change.bHasBefore)
            text += WatchPairValue(change.before) + (change.bHasAfter ? "->" : "");
        if (change.bHasAfter)
            text += WatchPairValue(change.after);
    }
    // The detail follows the changes after a space, or stands alone when the event has no changes.
    if (!event.detail.empty())
        text += (text.empty() ? "" : " ") + event.detail;
    return text;
}

// ordered_json keeps the order of insertion, so the order of these assignments is the order of the
// printed fields.
nlohmann::ordered_json EventJson(const StoredEvent& event)
{
    nlohmann::ordered_json object;
    object["time"] = kestrova::cli::UtcTimeText(event.timeMs);
    object["event"] = event.kind;
    object["mac"] = MacOfKey(event.mac);
    // Made as objects explicitly: a default json value is null, and an event without changes would
    // print null instead of {}.
    nlohmann::ordered_json before = nlohmann::ordered_json::object();
    nlohmann::ordered_json after = nlohmann::ordered_json::object();
    for (const StoredChange& change : event.changes) {
        if (change.bHasBefore)
            before[change.field] = change.before;
        if (change.bHasAfter)
            after[change.field] = change.after;
    }
    object["before"] = before;
    object["after"] = after;
    if (!event.detail.empty())
        object["detail"] = event.detail;
    return object;
}

// The indent of -1 keeps the object on one line, which JSON lines depend on. The replace handler
// puts a substitute character where stored text is not valid UTF-8; the default handler would
// throw.
std::string Dump(const nlohmann::ordered_json& json)
{
    return InertJson(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

int RunHistory(CommandContext& context, const HistoryOptions& options)
{
    const CReporter& report = context.report;
    OutputFormat format = context.format;
    // Stays 0 when no MAC was given, which is what ReadEvents then gets in place of one camera's
    // key.
    uint64_t mac = 0;
    if (!options.mac.empty()) {
        unsigned char bytes[6];
        if (!ParseMacText(options.mac, bytes)) {
            report.Error("MAC: not a MAC address; write it as 02:4B:00:00:00:0A");
            return EXIT_USAGE;
        }
        // Shifts each byte in from the right, so the first ends up highest: 02, 4B, 00 gives 0x02,
        // then 0x024B, then 0x024B00.
        for (unsigned char b : bytes)
            mac = (mac << 8) | b;
    }
    long long sinceMs = 0;
    // The current time is passed in because a time such as 15m counts back from it. Without
    // --since the start stays 0.
    if (!options.since.empty() && !kestrova::cli::ParseSince(options.since, kestrova::cli::UnixNowMs(), &sinceMs)) {
        report.Error("--since: not a time; give a time back (90s, 15m, 2h, 7d) or a date in UTC "
                     "(2026-12-19, 2026-12-19T13:00)");
        return EXIT_USAGE;
    }
    kestrova::cli::CSiteMemory store;
    std::string error;
    std::vector<StoredEvent> events;
    // ReadEvents runs only if the file could be opened, so error holds the reason of whichever
    // step failed.
    if (!store.OpenForReading(options.db, &error) || !store.ReadEvents(mac, sinceMs, &events, &error)) {
        report.Error(error);
        return EXIT_FAILED;
    }
    std::ostream& out = context.out;
    if (format == FORMAT_JSON || format == FORMAT_JSONL) {
        if (format == FORMAT_JSON)
            out << "[";
        // In an array the separator goes before each object, so no comma trails the last one. No
        // events give "[]" as JSON and no output at all as JSON lines.
        for (size_t i = 0; i < events.size(); ++i) {
            if (format == FORMAT_JSON)
                out << (i == 0 ? "\n  " : ",\n  ") << Dump(EventJson(events[i]));
            else
                out << Dump(EventJson(events[i])) << "\n";
        }
        if (format == FORMAT_JSON)
            out << (events.empty() ? "]\n" : "\n]\n");
        return EXIT_DONE;
    }
    TextTable table;
    table.header = {"time", "event", "mac", "changes"};
    table.numeric.assign(4, false);
    table.flag.assign(4, false);
    table.list.assign(4, false);
    table.bHeader = !options.bNoHeader;
    table.rows.reserve(events.size());
    for (const StoredEvent& event : events)
        table.rows.push_back({kestrova::cli::UtcTimeText(event.timeMs), event.kind, MacOfKey(event.mac),
                              ChangesText(event)});
    // The changes may be long; the time, the event and the MAC never give way.
    FitColumn(&table, "changes", 0, 24);
    TableFit fit = OutputTableFit(context.env, format, options.bWide);
    PrintTable(out, table, format, context.env.bOutTerminal, &fit);
    out.flush();
    TellTableFit(report, fit);
    return EXIT_DONE;
}

#else

// Takes the same parameters as the other form, so that AddHistoryCommand needs no condition of its
// own. The options are left unread.
int RunHistory(CommandContext& context, const HistoryOptions&)
{
    context.report.Error("history: the history of a site is kept by the Linux build of kestrova-cli");
    return EXIT_USAGE;
}

#endif

}  // namespace

Command AddHistoryCommand(CLI::App& app)
{
    // The options alone are shared here, with no separate state, because the MAC and the time are
    // parsed inside RunHistory.
    auto pOptions = std::make_shared<HistoryOptions>();
    HistoryOptions& history = *pOptions;
    CLI::App* pHistory =
        app.add_subcommand("history", "what watch --db recorded: every event of one camera or of all, oldest first");
    pHistory->add_option("mac", history.mac, "only this camera's events")->type_name("MAC");
    pHistory->add_option("--db", history.db, "the database that watch --db keeps")->type_name("FILE")->required();
    pHistory->add_option("--since", history.since,
                         "only events from this time on: a time back (90s, 15m, 2h, 7d) or a date in UTC "
                         "(2026-12-19, 2026-12-19T13:00)")
        ->type_name("TIME");
    ListingFormatOption(pHistory, &history.format);
    pHistory->add_flag("--no-header", history.bNoHeader, "table and CSV without their header line");
    WideOption(pHistory, &history.bWide);

    // No adapter, setup or check is given: the command reads a file and needs no link.
    Command command;
    command.pApp = pHistory;
    command.pFormat = &history.format;
    command.formats = FORMATS_RECORDS;
    command.run = [pOptions](CommandContext& context) { return RunHistory(context, *pOptions); };
    return command;
}
