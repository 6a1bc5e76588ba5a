#include "platform/read_ahead.h"

namespace sweepwise::platform {

// No read-ahead on Windows: the helpers tell a cold tree from a cached one by the blocks each
// thread has read, which Windows does not count per thread, so they could not tell when to stop
// competing with the walk.
struct ReadAhead::Impl {};

std::unique_ptr<ReadAhead> ReadAhead::start(const std::string&, Wanted) {
    return nullptr;
}

std::uint64_t ReadAhead::foldersListed() {
    return 0;
}

ReadAhead::ReadAhead(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
ReadAhead::~ReadAhead() = default;
bool ReadAhead::reached(const Place&) {
    return true;
}
bool ReadAhead::waitUntilWarm(const Place&, std::chrono::milliseconds) {
    return true;
}
void ReadAhead::stop() {}

}  // namespace sweepwise::platform
