// sweepwise_cli_bench: times sweepwise-cli against the one-thread floor and GNU find.
//
//   sweepwise_cli_bench --cli PATH [--runs N] [--drive TREE] [--folder TREE] [--clean TREE]
//
// --drive and --folder: `sweepwise-cli scan` of the tree in drive mode (--drive TREE) or folder
// mode (--cache, with the cache folder pointed at TREE), the floor walk in this process and
// find, in turns, N rounds; each program is timed from its start to its end, its output going
// to /dev/null, so the command line's times hold its start-up and its reading of this
// machine's package database. --clean: for each round two fresh copies of TREE (cp -a, not
// timed), one cleaned by `sweepwise-cli clean --cache --yes`, the other by find -delete with
// the same tests, in turns; both must leave the same files. Trees come from
// sweepwise_make_tree. Medians are reported with their ratios to the peers of the same runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "find_arguments.h"
#include "floor_walk.h"

namespace {

using Clock = std::chrono::steady_clock;
using sweepwise::bench::findArguments;
using sweepwise::bench::FloorWalk;
namespace fs = std::filesystem;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "sweepwise_cli_bench: %s\n", what.c_str());
    std::exit(1);
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string withoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Runs a program with the environment given, standard output to a file (or /dev/null); gives
// the milliseconds from its start to its end.
double spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment,
             const char* out = "/dev/null") {
    std::vector<char*> argv, envp;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    for (const std::string& variable : environment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        die("cannot start " + args[0] + ": " + std::strerror(failed));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            die("waitpid: " + std::string(std::strerror(errno)));
        }
    }
    const double ms = msSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        die(args[0] + " ended with status " + std::to_string(status));
    }
    return ms;
}

struct Bench {
    std::string cli;
    int runs = 5;
    std::string scratch;  // the command line's home and configuration: no keep list

    std::vector<std::string> environment(const std::string& cache) const {
        return {"PATH=/usr/bin:/bin", "LC_ALL=C", "HOME=" + scratch,
                "XDG_CONFIG_HOME=" + scratch + "/config", "XDG_CACHE_HOME=" + cache};
    }

    std::vector<std::string> cliScan(const std::string& tree, bool drive) const {
        if (drive) {
            return {cli, "scan", "--drive", tree};
        }
        return {cli, "scan", "--cache"};
    }

    void scan(const std::string& tree, bool drive) const {
        const std::string root = withoutSlash(tree) + "/";
        const auto env = environment(withoutSlash(tree));
        // The rows must agree before anything is timed.
        FloorWalk floor(drive, false, nullptr);
        const FloorWalk::Found found = floor.run(root);
        const std::string listing = scratch + "/rows";
        spawn(cliScan(withoutSlash(tree), drive), env, listing.c_str());
        std::int64_t rows = 0;
        for (std::FILE* file = std::fopen(listing.c_str(), "r"); file != nullptr;) {
            const int c = std::fgetc(file);
            if (c == EOF) {
                std::fclose(file);
                break;
            }
            rows += c == '\n';
        }
        if (rows != found.rows) {
            die("the command line listed " + std::to_string(rows) + " rows, the floor " +
                std::to_string(found.rows));
        }

        std::map<std::string, std::vector<double>> times;
        for (int round = 0; round < runs; ++round) {
            for (int turn = 0; turn < 3; ++turn) {
                switch ((round + turn) % 3) {
                    case 0: {
                        const auto start = Clock::now();
                        FloorWalk(drive, false, nullptr).run(root);
                        times["floor"].push_back(msSince(start));
                        break;
                    }
                    case 1:
                        times["sweepwise-cli scan"].push_back(
                            spawn(cliScan(withoutSlash(tree), drive), env));
                        break;
                    default:
                        times["find"].push_back(spawn(findArguments("find", root, drive), env));
                }
            }
        }
        const double floorMs = median(times["floor"]);
        std::printf("%s mode, %lld rows, medians of %d:\n", drive ? "drive" : "folder",
                    static_cast<long long>(found.rows), runs);
        for (const auto& [name, values] : times) {
            std::printf("  %-20s %8.1f ms  %.3f x the floor\n", name.c_str(), median(values),
                        median(values) / floorMs);
        }
    }

    static std::int64_t filesBelow(const std::string& folder) {
        std::int64_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            files += entry.is_regular_file();
        }
        return files;
    }

    void clean(const std::string& tree) const {
        const auto env = environment("");
        std::vector<double> cliMs, findMs;
        std::int64_t files = filesBelow(tree), left = -1;
        for (int round = 0; round < runs; ++round) {
            const std::string copies[] = {scratch + "/a", scratch + "/b"};
            for (const std::string& copy : copies) {
                spawn({"cp", "-a", withoutSlash(tree), copy}, env);
            }
            spawn({"sync"}, env);
            for (int turn = 0; turn < 2; ++turn) {
                if ((round + turn) % 2 == 0) {
                    auto cleanEnv = environment(copies[0]);
                    cliMs.push_back(spawn({cli, "clean", "--cache", "--yes"}, cleanEnv));
                } else {
                    // The same tests as the command line's folder mode, then -delete; find
                    // cannot prune with -delete, so files below dot-folders are passed over.
                    findMs.push_back(spawn(
                        {"find", copies[1], "-xdev", "-mindepth", "1", "-type", "f", "-size", "+0c",
                         "!", "-name", "*index.dat", "!", "-path", "*/.*/*", "-delete"},
                        env));
                }
            }
            const std::int64_t cliLeft = filesBelow(copies[0]), findLeft = filesBelow(copies[1]);
            if (cliLeft != findLeft) {
                die("the command line left " + std::to_string(cliLeft) + " files, find " +
                    std::to_string(findLeft));
            }
            left = cliLeft;
            for (const std::string& copy : copies) {
                fs::remove_all(copy);
            }
        }
        std::printf("clean, %lld files of which %lld deleted, medians of %d:\n",
                    static_cast<long long>(files), static_cast<long long>(files - left), runs);
        std::printf("  %-20s %8.1f ms  %.3f x find -delete\n", "sweepwise-cli clean", median(cliMs),
                    median(cliMs) / median(findMs));
        std::printf("  %-20s %8.1f ms\n", "find -delete", median(findMs));
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    Bench bench;
    std::string drive, folder, clean;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            die("usage: sweepwise_cli_bench --cli PATH [--runs N] [--drive TREE] [--folder TREE] "
                "[--clean TREE]");
        }
        const std::string value = argv[++i];
        if (arg == "--cli") {
            bench.cli = fs::absolute(value).string();
        } else if (arg == "--runs") {
            bench.runs = std::max(1, std::atoi(value.c_str()));
        } else if (arg == "--drive") {
            drive = value;
        } else if (arg == "--folder") {
            folder = value;
        } else if (arg == "--clean") {
            clean = value;
        } else {
            die("unknown option " + arg);
        }
    }
    if (bench.cli.empty()) {
        die("--cli is needed");
    }
    std::string scratch = (fs::temp_directory_path() / "sweepwise-cli-bench-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr) {
        die("mkdtemp failed");
    }
    bench.scratch = scratch;
    fs::create_directories(scratch + "/config");
    if (!drive.empty()) {
        bench.scan(drive, true);
    }
    if (!folder.empty()) {
        bench.scan(folder, false);
    }
    if (!clean.empty()) {
        bench.clean(clean);
    }
    fs::remove_all(scratch);  // made above, by this program
    return 0;
}
