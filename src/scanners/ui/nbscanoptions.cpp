// Options > NB Scanner: what the NB Scanner does before and while scanning.

#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kRows[] = {
    {" Before scanning  ", K::Check, "NBScanner", "NBScanGetName", "Get host name before scanning resources"},
    {" Before scanning  ", K::Check, "NBScanner", "SkipIfNotResolve", "Skip address if cannot be resolved", "", "NBScanner_NBScanGetName"},
    {" Before scanning  ", K::Check, "NBScanner", "NBScanPing", "Ping before scanning resources"},
    {" Before scanning  ", K::Check, "NBScanner", "SkipIfNoReply", "Skip address if not responding", "", "NBScanner_NBScanPing"},
    {"  Scanner options  ", K::Check, "NBScanner", "NBScanDetectOS", "Detect OS"},
    {"  Scanner options  ", K::Check, "NBScanner", "NBScanScanRes", "Scan resources"},
    {"", K::Check, "NBScanner", "SoundIfFound", "Play sound when resource is found"},
    {"", K::Text, "NBScanner", "FoundSound", "Sound file", "", "NBScanner_SoundIfFound"},
    {" Share listing  ", K::Text, "NBScanner", "SmbUser", "User (empty: anonymous)", "", "", 60},
    {" Share listing  ", K::Password, "NBScanner", "SmbPassword", "Password", "", "", 60},
};

const OptionHelp kHelp[] = {
    {"NBScanner_NBScanGetName", "Looks up each address's host name before scanning its shared resources."},
    {"NBScanner_SkipIfNotResolve", "Skips an address whose name cannot be found."},
    {"NBScanner_NBScanPing", "Pings each address before scanning its shared resources."},
    {"NBScanner_SkipIfNoReply", "Skips an address that does not answer the ping."},
    {"NBScanner_NBScanDetectOS", "Asks each host for its operating system."},
    {"NBScanner_NBScanScanRes", "Lists each host's shared resources."},
    {"NBScanner_SoundIfFound", "Plays a sound when a shared resource is found."},
    {"NBScanner_FoundSound", "The sound file played when a shared resource is found."},
    {"NBScanner_SmbUser", "Lists the shares as this user; empty lists them as a guest."},
    {"NBScanner_SmbPassword", "The password of that user."},
};
// clang-format on

class NBScanSheet : public OptionSheet {
    void build() override { addRows(kRows); }
};

} // namespace

NETVANE_OPTION_SHEET(NBScanNode, {.caption = "NB Scanner", .title = "NB Scanner", .pageName = "NBScanPage",
                                  .anchor = "#NBScanner", .pages = {NBScanPageIndex}, .help = kHelp,
                                  .make = [] { return new NBScanSheet; }});
