// scanprogram_bench [--krnscan PATH] [--beside PATH] [--cores LIST] [--rounds N] [--sheets N]
//                   [--few-sheets N] [--resolution DPI] [--mode mono|gray|color] [--show-processes]
//                   [--format png|pnm] [--instant-only]
//
// The scan program's way end to end, as a person runs it: `krnscan --simulate` of duplex sheets,
// at the device's pace and at the simulator's instant pace (--sim-fast), writing PNG and PNM, every
// process of the run on the same processors (--cores, default 2,3) and timed whole, the processes
// that the platform server starts (the HAL service, the USB watch) among them: this program is
// their subreaper. The simulator's time is kept apart: it stands for the device.
//   - At the device's pace: the stack's processor time (every process but the simulator) as a
//     share of one core over the job's wall time, which the device sets; beside it the processor
//     time a MB by process.
//   - At the instant pace: the marginal cost a MB, between a job of --sheets and one of
//     --few-sheets within the same round (the start-up left out): the stack's processor time a MB
//     and the wall time a MB of everything.
// With --beside PATH (another build's krnscan, e.g. today's main built in another folder), every
// round runs both, by turns in each order, and prints the ratio of this one's figure to the
// other's within each round, with the median and the spread of the rounds. --show-processes prints
// every process of every job, with its own processor time and that of the children it reaped;
// --format and --instant-only run a part of the jobs (the figures of the others print as 0).
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "bench/ProcessTreeTimes.h"
#include "bench/RoundFigures.h"

namespace bench {
namespace {

constexpr unsigned kMaxRounds = 20;
// A job of 10 sheets at the device's pace takes half a minute.
constexpr std::chrono::seconds kRunLimit{900};

struct Options {
    std::string krnscan = KRN_BUILT_KRNSCAN;
    std::string beside;
    std::vector<int> cores{2, 3};
    unsigned rounds = 3;
    unsigned sheets = 10;
    unsigned fewSheets = 2;
    std::string resolution = "300";
    std::string mode = "color";
    bool showProcesses = false;
    // To look at one part closely: one format only, the instant pace only.
    std::string format;
    bool instantOnly = false;
};

// One krnscan job's figures.
struct JobFigures {
    double wall = 0;
    double bytes = 0;
    double krnscan = 0;
    double service = 0; // the HAL service and whatever else the stack started
    double server = 0;  // the platform server and its USB watch
    double simulator = 0;
    double Stack() const { return krnscan + service + server; }
    std::string failure;
};

struct Job {
    bool fast;
    bool png;
    unsigned sheets;
};

bool Below(const TreeRun& run, pid_t pid, const char* name) {
    for (int depth = 0; depth < 32; ++depth) {
        const auto found = run.processes.find(pid);
        if (found == run.processes.end()) {
            return false;
        }
        if (found->second.name.rfind(name, 0) == 0) {
            return true;
        }
        pid = found->second.parent;
    }
    return false;
}

JobFigures RunJob(const std::string& krnscan, const Job& job, const Options& options) {
    JobFigures figures;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("scanprogram-bench-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    const std::string output = (folder / "output.txt").string();
    std::vector<std::string> argv{krnscan,        "--simulate",
                                  "--sheets",     std::to_string(job.sheets),
                                  "--mode",       options.mode,
                                  "--resolution", options.resolution,
                                  "--format",     job.png ? "png" : "pnm",
                                  "--output",     (folder / "sides").string()};
    if (job.fast) {
        argv.push_back("--sim-fast");
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    for (const int core : options.cores) {
        CPU_SET(core, &cpus);
    }
    const TreeRun run = RunProcessTree(argv, cpus, output, kRunLimit);
    std::ifstream file(output);
    const std::string said{std::istreambuf_iterator<char>(file), {}};
    std::smatch match;
    if (!run.failure.empty()) {
        figures.failure = run.failure;
    } else if (!WIFEXITED(run.exitStatus) || WEXITSTATUS(run.exitStatus) != 0) {
        figures.failure = "krnscan failed: " + said;
    } else if (std::regex_search(said, match, std::regex("\\((\\d+) bytes\\)"))) {
        figures.bytes = std::stod(match[1].str());
    } else {
        figures.failure = "krnscan did not say how much it scanned: " + said;
    }
    figures.wall = run.wallSeconds;
    if (options.showProcesses) {
        std::fprintf(stderr, "%s %s %u sheets, %.3f s:\n", job.fast ? "instant" : "device's pace",
                     job.png ? "PNG" : "PNM", job.sheets, run.wallSeconds);
        for (const auto& [pid, process] : run.processes) {
            std::fprintf(stderr, "  %7d %7d %-16s own %7.3f s, reaped children %7.3f s\n",
                         static_cast<int>(pid), static_cast<int>(process.parent), process.name.c_str(),
                         process.ownSeconds, process.childrenSeconds);
        }
    }
    for (const auto& [pid, process] : run.processes) {
        if (Below(run, pid, "scannersim")) {
            figures.simulator += process.ownSeconds;
        } else if (process.name.rfind("krnscan", 0) == 0) {
            figures.krnscan += process.ownSeconds;
        } else if (process.name.rfind("platform-", 0) == 0) {
            figures.server += process.ownSeconds;
        } else {
            figures.service += process.ownSeconds;
        }
    }
    std::filesystem::remove_all(folder, ec);
    return figures;
}

// Every figure of one round of one build.
struct BuildRound {
    JobFigures pace[2]; // PNM, PNG
    JobFigures many[2]; // instant pace, --sheets
    JobFigures few[2];  // instant pace, --few-sheets
};

std::string FirstFailure(const BuildRound& round) {
    for (const JobFigures* job :
         {&round.pace[0], &round.pace[1], &round.many[0], &round.many[1], &round.few[0], &round.few[1]}) {
        if (!job->failure.empty()) {
            return job->failure;
        }
    }
    return {};
}

BuildRound RunRound(const std::string& krnscan, const Options& options, bool backwards) {
    BuildRound round;
    std::vector<std::pair<Job, JobFigures*>> jobs;
    for (int png = 0; png < 2; ++png) {
        if (options.format.empty() || options.format == (png == 1 ? "png" : "pnm")) {
            if (!options.instantOnly) {
                jobs.push_back({{false, png == 1, options.sheets}, &round.pace[png]});
            }
            jobs.push_back({{true, png == 1, options.sheets}, &round.many[png]});
            jobs.push_back({{true, png == 1, options.fewSheets}, &round.few[png]});
        }
    }
    if (backwards) {
        std::reverse(jobs.begin(), jobs.end());
    }
    for (auto& [job, figures] : jobs) {
        *figures = RunJob(krnscan, job, options);
        if (!figures->failure.empty()) {
            break;
        }
    }
    return round;
}

constexpr double kMB = 1e6;

// The figures printed, each of one build's round.
struct Figure {
    const char* what;
    double (*value)(const BuildRound&, int png);
    const char* unit;
    double goal; // at most this (0: none); for PNM and PNG by turns when goalPnm is set
    double goalPnm;
};

double Marginal(const BuildRound& r, int png, double (*of)(const JobFigures&)) {
    const double bytes = r.many[png].bytes - r.few[png].bytes;
    return bytes > 0 ? 1000 * (of(r.many[png]) - of(r.few[png])) / (bytes / kMB) : 0;
}

const Figure kFigures[] = {
    {"device's pace: the job's wall time (the device's own)",
     [](const BuildRound& r, int p) { return r.pace[p].wall; }, "s", 0, 0},
    {"device's pace: the stack's processor time, share of one core",
     [](const BuildRound& r, int p) { return 100 * r.pace[p].Stack() / r.pace[p].wall; }, "%", 10, 3},
    {"device's pace: krnscan a MB",
     [](const BuildRound& r, int p) { return 1000 * r.pace[p].krnscan / (r.pace[p].bytes / kMB); }, "ms", 0,
     0},
    {"device's pace: the HAL service a MB",
     [](const BuildRound& r, int p) { return 1000 * r.pace[p].service / (r.pace[p].bytes / kMB); }, "ms", 0,
     0},
    {"device's pace: the platform server and watch a MB",
     [](const BuildRound& r, int p) { return 1000 * r.pace[p].server / (r.pace[p].bytes / kMB); }, "ms", 0,
     0},
    {"device's pace: the simulator a MB (apart)",
     [](const BuildRound& r, int p) { return 1000 * r.pace[p].simulator / (r.pace[p].bytes / kMB); }, "ms", 0,
     0},
    {"instant pace: the stack's marginal processor time a MB",
     [](const BuildRound& r, int p) { return Marginal(r, p, [](const JobFigures& j) { return j.Stack(); }); },
     "ms", 1.6, 0},
    {"instant pace: krnscan's marginal a MB",
     [](const BuildRound& r, int p) { return Marginal(r, p, [](const JobFigures& j) { return j.krnscan; }); },
     "ms", 0, 0},
    {"instant pace: the service's marginal a MB",
     [](const BuildRound& r, int p) { return Marginal(r, p, [](const JobFigures& j) { return j.service; }); },
     "ms", 0, 0},
    {"instant pace: the simulator's marginal a MB (apart)",
     [](const BuildRound& r, int p) {
         return Marginal(r, p, [](const JobFigures& j) { return j.simulator; });
     },
     "ms", 0, 0},
    {"instant pace: marginal wall time a MB, everything",
     [](const BuildRound& r, int p) { return Marginal(r, p, [](const JobFigures& j) { return j.wall; }); },
     "ms", 2, 0},
    {"instant pace: the job of --sheets, wall time",
     [](const BuildRound& r, int p) { return r.many[p].wall; }, "s", 0, 0},
    {"instant pace: the job of --few-sheets, wall time (mostly start-up)",
     [](const BuildRound& r, int p) { return r.few[p].wall; }, "s", 0, 0},
};

std::vector<double> ValuesOf(const std::vector<BuildRound>& rounds, const Figure& figure, int png) {
    std::vector<double> values;
    for (const BuildRound& round : rounds) {
        values.push_back(figure.value(round, png));
    }
    return values;
}

void PrintSpread(const char* label, const Spread& spread, const char* unit) {
    std::printf("    %-8s %9.3f %-2s [%.3f - %.3f]", label, spread.median, unit, spread.lowest,
                spread.highest);
}

int Run(const Options& options) {
    if (!BecomeSubreaper()) {
        std::fprintf(stderr, "scanprogram_bench: this process cannot be its descendants' subreaper\n");
        return 1;
    }
    std::vector<BuildRound> mine, beside;
    for (unsigned round = 0; round < options.rounds; ++round) {
        const bool backwards = round % 2 == 1;
        std::fprintf(stderr, "scanprogram_bench: round %u of %u\n", round + 1, options.rounds);
        if (!options.beside.empty() && backwards) {
            beside.push_back(RunRound(options.beside, options, backwards));
        }
        mine.push_back(RunRound(options.krnscan, options, backwards));
        if (!options.beside.empty() && !backwards) {
            beside.push_back(RunRound(options.beside, options, backwards));
        }
        for (const std::vector<BuildRound>* rounds : {&mine, &beside}) {
            if (!rounds->empty()) {
                if (const std::string failure = FirstFailure(rounds->back()); !failure.empty()) {
                    std::fprintf(stderr, "scanprogram_bench: %s\n", failure.c_str());
                    return 1;
                }
            }
        }
    }
    std::string cores;
    for (const int core : options.cores) {
        cores += (cores.empty() ? "" : ",") + std::to_string(core);
    }
    std::printf(
        "The scan program's way: krnscan --simulate, %u duplex sheets (%u for the marginal), %s, %s dpi, "
        "on processors %s, %u rounds: median [lowest - highest]\n",
        options.sheets, options.fewSheets, options.mode.c_str(), options.resolution.c_str(), cores.c_str(),
        options.rounds);
    std::printf("  this build: %s\n", options.krnscan.c_str());
    if (!beside.empty()) {
        std::printf("  beside it:  %s (ratio: this one's figure over the other's, within each round)\n",
                    options.beside.c_str());
    }
    for (const Figure& figure : kFigures) {
        for (int png = 1; png >= 0; --png) {
            const double goal = png == 1 ? figure.goal : figure.goalPnm;
            std::printf("  %s, %s\n", figure.what, png == 1 ? "PNG" : "PNM");
            const Spread now = SpreadOf(ValuesOf(mine, figure, png));
            PrintSpread("this", now, figure.unit);
            if (goal != 0) {
                std::printf("  goal at most %.3g: %s", goal,
                            now.highest <= goal  ? "met in every round"
                            : now.median <= goal ? "met by the median"
                                                 : "NOT met");
            }
            std::printf("\n");
            if (!beside.empty()) {
                const std::vector<double> other = ValuesOf(beside, figure, png);
                PrintSpread("beside", SpreadOf(other), figure.unit);
                std::printf("\n");
                std::vector<double> ratios;
                const std::vector<double> ours = ValuesOf(mine, figure, png);
                for (std::size_t i = 0; i < ours.size() && i < other.size(); ++i) {
                    ratios.push_back(other[i] != 0 ? ours[i] / other[i] : 0);
                }
                PrintSpread("ratio", SpreadOf(ratios), "");
                std::printf("\n");
            }
        }
    }
    return 0;
}

std::optional<std::vector<int>> Cores(const std::string& list) {
    std::vector<int> cores;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string core = list.substr(start, comma - start);
        if (core.empty() || core.find_first_not_of("0123456789") != std::string::npos || core.size() > 4) {
            return std::nullopt;
        }
        cores.push_back(std::stoi(core));
        start = comma + 1;
    }
    return cores;
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    bench::Options options;
    const auto number = [](const char* text, unsigned most) {
        const unsigned long value = std::strtoul(text, nullptr, 10);
        return static_cast<unsigned>(std::min<unsigned long>(value, most));
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--show-processes" || option == "--instant-only") {
            (option == "--show-processes" ? options.showProcesses : options.instantOnly) = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "scanprogram_bench: %s needs a value\n", option.c_str());
            return 2;
        }
        const char* value = argv[++i];
        if (option == "--krnscan") {
            options.krnscan = value;
        } else if (option == "--beside") {
            options.beside = value;
        } else if (option == "--rounds") {
            options.rounds = std::max(1u, number(value, bench::kMaxRounds));
        } else if (option == "--sheets") {
            options.sheets = std::max(1u, number(value, 500));
        } else if (option == "--few-sheets") {
            options.fewSheets = std::max(1u, number(value, 500));
        } else if (option == "--resolution") {
            options.resolution = value;
        } else if (option == "--format" && (std::string(value) == "png" || std::string(value) == "pnm")) {
            options.format = value;
        } else if (option == "--mode") {
            options.mode = value;
        } else if (option == "--cores") {
            const std::optional<std::vector<int>> cores = bench::Cores(value);
            if (!cores) {
                std::fprintf(stderr, "scanprogram_bench: --cores takes a list like 2,3\n");
                return 2;
            }
            options.cores = *cores;
        } else {
            std::fprintf(stderr, "scanprogram_bench: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (options.fewSheets >= options.sheets) {
        std::fprintf(stderr, "scanprogram_bench: --few-sheets must be fewer than --sheets\n");
        return 2;
    }
    return bench::Run(options);
}
