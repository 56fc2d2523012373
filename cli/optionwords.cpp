/*
 * Words a verdict of the settings rules in two steps: ProblemOf writes the reason and keeps the
 * field, and Worded puts the field's name in front. A caller that already names the column, as the
 * plan reader does, takes the reason alone. Nothing is judged here; the numbers and limits quoted
 * come from the verdict.
 */
#include "optionwords.h"

#include <string>

const char* FieldWords(SettingField field, Words words)
{
    const bool bPlan = words == Words::PLAN;
    switch (field) {
    case SettingField::IP_ADDRESS: return bPlan ? "column ip" : "--ip";
    case SettingField::NET_MASK: return bPlan ? "column mask" : "--mask";
    case SettingField::GATEWAY: return bPlan ? "column gateway" : "--gateway";
    case SettingField::NAME_SERVER: return bPlan ? "column dns" : "--dns";
    case SettingField::PORT1: return bPlan ? "column port" : "--port";
    case SettingField::PORT2: return "the second port";
    case SettingField::CAMERA_NAME: return bPlan ? "column name" : "--name";
    case SettingField::USER_NAME: return bPlan ? "column pppoe_user" : "--pppoe-user";
    case SettingField::PASSWORD: return "the PPPoE password";
    case SettingField::SSID: return "--ssid";
    case SettingField::KEY: return "the wireless key";
    case SettingField::NONE: break;
    }
    return "";
}

FieldProblem ProblemOf(const SettingVerdict& v)
{
    const std::string given = "\"" + v.given + "\" was given";
    // With nMin 1 and nMax 65535 this reads "a port number from 1 to 65535"; both port problems
    // share it.
    const std::string range = "a port number from " + std::to_string(v.nMin) + " to " + std::to_string(v.nMax);
    FieldProblem problem;
    problem.field = v.field;
    switch (v.problem) {
    // The reason stays empty, which is what empty() tests. The field is copied even so, and is no
    // sign of a problem.
    case SettingProblem::NONE:
        break;
    case SettingProblem::NOT_AN_ADDRESS:
        problem.reason = "four numbers 0 to 255 separated by dots, such as 192.168.1.10 (" + given + ").";
        break;
    case SettingProblem::NUMBER_OVER_255:
        problem.reason = "each of the four numbers must be 0 to 255 (" + std::to_string(v.number) + " was given).";
        break;
    case SettingProblem::MASK_NOT_CONTIGUOUS:
        problem.reason = "must be contiguous ones followed by zeros, such as 255.255.255.0 (" + v.given + " was given).";
        break;
    case SettingProblem::PORT_NOT_DIGITS:
        problem.reason = range + ", in decimal digits (" + given + ").";
        break;
    case SettingProblem::PORT_OUT_OF_RANGE:
        problem.reason = range + " (" + given + ").";
        break;
    case SettingProblem::TEXT_TOO_LONG:
        // number is the text's length here, while for NUMBER_OVER_255 it is the refused part of
        // the address.
        problem.reason = "at most " + std::to_string(v.nMax) + " bytes (" + std::to_string(v.number) + " were given).";
        break;
    case SettingProblem::TEXT_ZERO_BYTE:
        problem.reason = "must not contain a zero byte.";
        break;
    case SettingProblem::SSID_EMPTY:
        problem.reason = "the network name is empty; it takes " + std::to_string(v.nMin) + " to " +
                         std::to_string(v.nMax) + " bytes.";
        break;
    }
    return problem;
}

std::string Worded(const FieldProblem& problem, Words words)
{
    // Without this test an accepted field would give its name and a colon instead of the empty
    // string that stands for no problem.
    if (problem.empty())
        return std::string();
    return std::string(FieldWords(problem.field, words)) + ": " + problem.reason;
}
