#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sweepwise::platform {

class PackageFiles;

// The operating-system services that the core asks for, behind one interface so that tests can
// point every location at fixtures and run the clock without waiting.
class System {
public:
    virtual ~System() = default;

    // The temporary folder, ending with a separator. Each call also leaves one new, uniquely
    // named empty file there, named from the first three characters of the prefix ("TMP" for
    // an empty one), a hexadecimal number and ".tmp".
    virtual std::optional<std::string> TemporaryFile(std::string_view prefix) = 0;
    // The remaining locators give folders without a final separator, or nothing when the
    // location is not known; a caller never walks a location that is not known.
    virtual std::optional<std::string> GetWinTemdir() = 0;
    virtual std::optional<std::string> GetNetTemdir() = 0;
    virtual std::optional<std::string> GetCookiesDir() = 0;

    // The roots of the fixed drives, each ending with a separator, in ascending order.
    virtual std::vector<std::string> fixedDrives() = 0;

    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleep(int milliseconds) = 0;

    // The files that installed packages own, or null where the system keeps no package
    // database.
    virtual std::shared_ptr<const PackageFiles> installedPackageFiles() { return nullptr; }
    // Whether installedPackageFiles() would give any, without reading them.
    virtual bool keepsPackageDatabase() { return installedPackageFiles() != nullptr; }
    // Starts reading the package database in a thread of its own, so that the first scan need
    // not wait for it; installedPackageFiles() takes what it read.
    virtual void readPackageFilesAhead() {}
    // The file that lists what the user chose to keep, or nothing where no folder for it is known.
    virtual std::optional<std::string> keepListPath() { return std::nullopt; }
};

// The machine the program runs on. Every locator reads the environment afresh at each call.
class HostSystem : public System {
public:
    std::optional<std::string> TemporaryFile(std::string_view prefix) override;
    std::optional<std::string> GetWinTemdir() override;
    std::optional<std::string> GetNetTemdir() override;
    std::optional<std::string> GetCookiesDir() override;
    std::vector<std::string> fixedDrives() override;
    std::chrono::steady_clock::time_point now() override;
    void sleep(int milliseconds) override;
    // Read once, and again only when the database has changed since.
    std::shared_ptr<const PackageFiles> installedPackageFiles() override;
    bool keepsPackageDatabase() override;
    std::optional<std::string> keepListPath() override;

    void readPackageFilesAhead() override;

private:
    static std::int64_t packageDatabaseStamp();

    std::shared_ptr<const PackageFiles> m_packages;
    std::int64_t m_packagesStamp = -1;
    std::future<std::shared_ptr<const PackageFiles>> m_ahead;
    std::int64_t m_aheadStamp = -1;
};

}  // namespace sweepwise::platform
