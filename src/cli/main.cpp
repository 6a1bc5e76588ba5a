/*
 * Prepares the standard streams, builds the host system, and passes the arguments and the three
 * streams to run, whose exit code becomes the program's.
 */
#include <cstdio>

#include "cli/cli_front_end.h"
#include "platform/process.h"
#include "platform/system.h"

int main(int argc, char* argv[]) {
    sweepwise::platform::prepareStandardStreams();
    sweepwise::platform::HostSystem system;
    return sweepwise::cli::run(sweepwise::platform::commandLineArguments(argc, argv), system, stdin,
                               stdout, stderr);
}
