#pragma once

#include <string>
#include <vector>

namespace sweepwise::platform {

// Ends the whole program at once with the code: no handler runs, no destructor, no window gets
// a say.
[[noreturn]] void endProgramNow(int code);

// Whether the program runs with the system's full rights (root; an elevated administrator).
bool runsAsAdministrator();

// Standard output and error as a command-line program needs them: bytes written as they are,
// UTF-8 shown as such on a console.
void prepareStandardStreams();
// Whether standard error goes to a terminal that a person watches.
bool errorStreamIsTerminal();
// The program's arguments after its name, as paths travel through the program.
std::vector<std::string> commandLineArguments(int argc, char* argv[]);

}  // namespace sweepwise::platform
