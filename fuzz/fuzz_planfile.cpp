// The plan reader of kestrova-cli, fed any bytes: it never reads past the
// text, every plan it accepts holds only values the shared rules accept,
// every refusal names a line, and what the user is shown of the refusals is
// at most twenty-one lines with no control character once escaped.
#include "addressplan.h"
#include "planfile.h"
#include "safetext.h"
#include "settingsrules.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The engine's names this file uses.
using kestrova::cli::UnusableClass;
using kestrova::cli::CheckUsableMask;
using kestrova::cli::PlanLine;
using kestrova::cli::PlanError;
using kestrova::cli::ReadPlan;
using kestrova::cli::FormatPlanError;
using kestrova::cli::MAX_PLAN_ERROR_LINES;
using kestrova::cli::PlanErrorLines;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    bool bAccepted = ReadPlan(text, &lines, &errors);
    if (bAccepted != errors.empty() || (!bAccepted && !lines.empty()))
        std::abort();
    int nLines = 1;
    for (char c : text)
        nLines += c == '\n' ? 1 : 0;
    for (const PlanError& error : errors) {
        if (error.nLine < 1 || error.nLine > nLines || error.nColumn < 0 || error.reason.empty())
            std::abort();
        (void)FormatPlanError("plan.csv", error);
    }
    if (!bAccepted) {
        std::vector<std::string> shown = PlanErrorLines("plan.csv", errors);
        if (shown.size() > MAX_PLAN_ERROR_LINES + 1)
            std::abort();
        for (const std::string& line : shown) {
            for (char c : SafeText(line)) {
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    std::abort();
            }
        }
    }
    int nPrevious = 0;
    for (const PlanLine& line : lines) {
        const NetworkChange& c = line.change;
        if (line.nLine <= nPrevious || line.nLine > nLines)
            std::abort();
        nPrevious = line.nLine;
        if (c.hasPort && (c.port < 1 || c.port > 65535))
            std::abort();
        if (c.hasMask && (CheckNetMask(c.mask).Refused() || !CheckUsableMask(AddressValue(c.mask)).empty()))
            std::abort();
        // No address a camera cannot use gets through.
        if (c.hasIp && !UnusableClass(AddressValue(c.ip)).empty())
            std::abort();
        if (c.hasName && c.name.size() > static_cast<size_t>(MAX_TEXT_CHARS))
            std::abort();
        if (c.addressMode < 0 || c.addressMode > 3)
            std::abort();
    }
    return 0;
}
