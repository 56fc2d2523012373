// Cameras whose address another device holds too: another camera heard at
// the same address (cameras fresh from the box share their factory
// address), or another MAC answering address resolution for it.
#pragma once

#include "arpprobe.h"
#include "clicontext.h"
#include "records.h"

#include <cstdint>
#include <string>
#include <vector>

// Per camera, in the list's order: the other MACs (keys, ascending) holding
// its address. A camera without an address (0.0.0.0) has none; a camera
// heard at two addresses is not its own conflict. pHolders: the probe's
// answers, or nullptr when nothing was probed.
std::vector<std::vector<uint64_t>> FindAddressConflicts(const std::vector<CameraRecord>& cameras,
                                                        const kestrova::cli::ArpHolders* pHolders);
// The distinct addresses of the cameras, for one probe of them all.
std::vector<uint32_t> CameraAddresses(const std::vector<CameraRecord>& cameras);
// "02:4B:00:00:00:0A 02:4B:00:00:00:0B": one cell, no comma to quote.
std::string ConflictText(const std::vector<uint64_t>& others);

// For list: each camera's conflict text, probing the cameras' addresses
// first with bProbe, and how many cameras are in a conflict. False when the
// link failed (named) or a stop came during the probe.
bool ListConflicts(CommandContext& context, const std::vector<CameraRecord>& cameras, bool bProbe,
                   std::vector<std::string>* pTexts, int* pCount);
