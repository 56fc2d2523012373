// The command line's words for the settings the rules judge: a field is
// named by its option ("--port") or its plan column ("column port"), and a
// text's length is counted in bytes, as the camera stores it. The window
// words the same verdicts in its own labels.
#pragma once

#include "settingfield.h"
#include "settingsrules.h"

#include <string>

enum class Words { OPTIONS, PLAN };

// "--ip" or "column ip"; the secrets, which come from no option, are named
// in words ("the PPPoE password").
const char* FieldWords(SettingField field, Words words);

// A field and what is wrong with it, in the command line's words but not
// yet named ("at most 32 bytes (34 were given)."); empty when nothing is.
struct FieldProblem {
    SettingField field = SettingField::NONE;
    std::string reason;

    bool empty() const { return reason.empty(); }
};

// A verdict of the settings rules as the command line says it.
FieldProblem ProblemOf(const SettingVerdict& verdict);
// "--name: at most 32 bytes (34 were given)." or "column name: ..."; empty
// for no problem.
std::string Worded(const FieldProblem& problem, Words words);
