#pragma once

#include <string>
#include <vector>

namespace sweepwise::test {

// Whether the tests run under Wine rather than on Windows itself.
bool underWine();

// The Unix path that Wine maps a Windows path to; empty on Windows.
std::string unixPath(const std::string& path);

// Starts a program of the Unix host from under Wine, which runs Unix executables as they are,
// and waits until `done` holds (5 s at most); true when it came to hold. Wine gives no handle to
// wait on for such a program, so its effect is what is waited for. What Wine cannot do through
// Win32 (make a Unix link) is done this way.
bool runOnHost(const std::vector<std::string>& arguments, bool (*done)(const std::string&),
               const std::string& path);

}  // namespace sweepwise::test
