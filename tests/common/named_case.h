#pragma once

#include <ostream>
#include <utility>

namespace sweepwise::test {

// A table case prints as its name. GoogleTest would print its bytes, heap addresses included,
// and CTest takes what it prints into the test's name, which then changes from run to run.
// A file's cases find it with `using test::PrintTo;` in their own namespace.
template <typename Case>
requires requires(const Case& c) {
    std::declval<std::ostream&>() << c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace sweepwise::test
