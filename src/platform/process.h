#pragma once

namespace sweepwise::platform {

// Ends the whole program at once with the code: no handler runs, no destructor, no window gets
// a say.
[[noreturn]] void endProgramNow(int code);

// Whether the program runs with the system's full rights (root; an elevated administrator).
bool runsAsAdministrator();

}  // namespace sweepwise::platform
