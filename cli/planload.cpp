/*
 * Gathers the whole plan text from a file or standard input, then has ReadPlan check it. Each
 * failure writes its messages to the context before returning false. The display name is set first
 * because later messages use it.
 */
#include "planload.h"

#include <filesystem>
#include <fstream>
#include <sstream>

// The engine's names this file uses.
using kestrova::cli::PlanLine;
using kestrova::cli::PlanError;
using kestrova::cli::ReadPlan;
using kestrova::cli::PlanErrorLines;

bool LoadPlanFile(CommandContext& context, const std::string& path, std::vector<PlanLine>* pLines, std::string* pName,
                  bool bListingRepeats)
{
    // "-": the plan comes from standard input, as with other tools.
    bool bStdin = path == "-";
    *pName = bStdin ? std::string("standard input") : path;
    std::ostringstream text;
    if (bStdin) {
        if (context.env.pIn == nullptr) {
            context.Error("standard input cannot be read");
            return false;
        }
        text << context.env.pIn->rdbuf();
    } else {
        std::error_code ignored;
        // Some platforms open a directory as a stream, so it is ruled out beforehand. With the
        // error code, a failed lookup gives false instead of throwing, and the open below reports
        // it.
        if (std::filesystem::is_directory(path, ignored)) {
            context.Error(path + ": is a directory; give the plan's CSV file");
            return false;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            context.Error(path + ": cannot read the plan");
            return false;
        }
        text << in.rdbuf();
    }
    std::vector<PlanError> errors;
    if (!ReadPlan(text.str(), pLines, &errors, bListingRepeats)) {
        for (const std::string& line : PlanErrorLines(*pName, errors))
            context.Error(line);
        return false;
    }
    // A text of blank lines and '#' lines gives no errors, yet no cameras either.
    if (pLines->empty()) {
        context.Error(*pName + ": the plan names no camera");
        return false;
    }
    return true;
}
