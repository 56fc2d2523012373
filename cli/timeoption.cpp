/*
 * Reads times typed on the command line and turns them into a number in the unit an option wants.
 * ParseDuration does the reading by way of seconds; DurationOption wraps it in a CLI11 validator
 * that also rounds, checks the bounds and rewrites the option's text.
 */
#include "timeoption.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

std::string UnitName(double unitSeconds)
{
    return unitSeconds < 1 ? "ms" : "s";
}

std::string Number(double value)
{
    std::ostringstream out;
    out.precision(15);
    out << value;
    return out.str();
}

}  // namespace

// Splits the text at the first character that cannot belong to the number. With a unit of 0.001,
// "2m" is 120 seconds and gives 120000. In "1.2.3" the second point ends the number, and ".3" is
// refused as a unit. Signs and spaces are refused too.
bool ParseDuration(const std::string& text, double unitSeconds, double* pValue)
{
    size_t n = 0;
    bool bDigits = false, bPoint = false;
    while (n < text.size()) {
        char c = text[n];
        if (c >= '0' && c <= '9') {
            bDigits = true;
        } else if (c == '.' && !bPoint) {
            bPoint = true;
        } else {
            break;
        }
        ++n;
    }
    if (!bDigits || n > 20)
        return false;
    double number = std::strtod(text.substr(0, n).c_str(), nullptr);
    std::string unit = text.substr(n);
    double seconds;
    if (unit.empty())
        seconds = number * unitSeconds;
    else if (unit == "ms")
        seconds = number / 1000;
    else if (unit == "s")
        seconds = number;
    else if (unit == "m" || unit == "min")
        seconds = number * 60;
    else if (unit == "h")
        seconds = number * 3600;
    else
        return false;
    *pValue = seconds / unitSeconds;
    return std::isfinite(*pValue);
}

CLI::Validator DurationOption(double unitSeconds, bool bWhole, double minimum, double maximum)
{
    std::string unit = UnitName(unitSeconds);
    std::string bounds = "from " + Number(minimum) + " to " + Number(maximum) + " " + unit;
    return CLI::Validator(
        [=](std::string& value) -> std::string {
            double parsed = 0;
            if (!ParseDuration(value, unitSeconds, &parsed))
                return "not a time; give " + unit + " (such as " + (unit == "ms" ? "3000" : "30") +
                       ") or a number with its unit: 500ms, 3s, 2m";
            if (bWhole)
                parsed = std::round(parsed);
            // The bounds apply to the rounded value: with bWhole and a minimum of 1, 0.4 becomes 0
            // and is refused.
            if (parsed < minimum || parsed > maximum)
                return "the time must be " + bounds;
            value = bWhole ? std::to_string(static_cast<long long>(parsed)) : Number(parsed);
            return std::string();
        },
        "", "DURATION");
}
