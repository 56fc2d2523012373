// Reading a plan file for the commands that take one (apply, drift, watch
// --keep): the file or standard input, the plan reader's checks, and every
// message about it in one place.
#pragma once

#include "clicontext.h"
#include "planfile.h"

#include <string>
#include <vector>

// The plan's lines; false with the messages written (the usage exit code
// then applies). "-" reads standard input; *pName is how messages name it.
// bListingRepeats: a listing's rows of one camera are kept (ReadPlan).
bool LoadPlanFile(CommandContext& context, const std::string& path, std::vector<kestrova::cli::PlanLine>* pLines,
                  std::string* pName, bool bListingRepeats = false);
