// sweepwise_exclusions_bench: what leaving out the files of installed packages costs a scan.
//
//   sweepwise_exclusions_bench [--runs N] [--drive TREE] [--temp TREE]
//
// Walks a drive tree in drive mode and a temporary-folder tree in folder mode, each in turns
// without exclusions and with this machine's package database loaded (and an empty keep
// list), and times each walk from the StartSearch call to its return. The database's own
// loading is timed apart: the program loads it once, at the first Start.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/package_files.h"
#include "platform/system.h"
#include "platform/ui_services.h"
#include "scan/exclusions.h"
#include "scan/folder_scan.h"

namespace {

using namespace sweepwise;
using Clock = std::chrono::steady_clock;

struct NullView : ScanView {
    void setStatusText(std::string_view) override {}
    void setCountText(std::string_view) override {}
};

// Events are never due: both walks do the same work for the status line, none.
struct NullUi : platform::UiServices {
    void pump() override {}
    bool eventsDue() const override { return false; }
    int messageBox(std::string_view, int, std::string_view) override { return 0; }
    [[noreturn]] void endProgram() override { std::exit(1); }
};

// The host's package database, without the user's keep list.
struct NoKeepList : platform::HostSystem {
    std::optional<std::string> keepListPath() override { return std::nullopt; }
};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double walk(const std::string& root, bool driveMode, const Exclusions* exclusions, int& rows) {
    ScanState state;
    JunkList junk;
    NullView view;
    NullUi ui;
    FolderScan scan(state, junk, view, ui);
    scan.setExclusions(exclusions);
    state.DriveScanMode = driveMode;
    const auto start = Clock::now();
    scan.StartSearch(root, "*.*");
    const double ms = msSince(start);
    rows = junk.count();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    std::vector<std::pair<std::string, bool>> trees;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if ((arg == "--drive" || arg == "--temp") && i + 1 < argc) {
            std::string root = argv[++i];
            if (!root.ends_with('/')) {
                root.push_back('/');
            }
            trees.emplace_back(root, arg == "--drive");
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--drive TREE] [--temp TREE]\n", argv[0]);
            return 2;
        }
    }
    if (trees.empty() || runs < 1) {
        std::fprintf(stderr, "usage: %s [--runs N] [--drive TREE] [--temp TREE]\n", argv[0]);
        return 2;
    }

    std::vector<double> loads;
    std::size_t paths = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const auto files = platform::PackageFiles::loadDpkg("/var/lib/dpkg");
        loads.push_back(msSince(start));
        paths = files ? files->size() : 0;
    }
    if (paths == 0) {
        std::fprintf(stderr, "no package database on this machine\n");
        return 1;
    }
    NoKeepList system;
    Exclusions exclusions;
    exclusions.reload(system);
    std::printf("package database: %zu paths, loaded in %.1f ms (median of %d)\n", paths,
                median(loads), runs);

    for (const auto& [root, driveMode] : trees) {
        std::vector<double> without, with;
        int rowsWithout = 0, rowsWith = 0;
        walk(root, driveMode, nullptr, rowsWithout);  // warms the caches
        for (int run = 0; run < runs; ++run) {
            without.push_back(walk(root, driveMode, nullptr, rowsWithout));
            with.push_back(walk(root, driveMode, &exclusions, rowsWith));
        }
        std::printf(
            "%s mode, %s: %d rows without, %d with; median %.1f ms without, %.1f ms "
            "with: %.3f x\n",
            driveMode ? "drive" : "folder", root.c_str(), rowsWithout, rowsWith, median(without),
            median(with), median(with) / median(without));
    }
    return 0;
}
