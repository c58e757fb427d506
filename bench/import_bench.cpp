// The importer's time beside OpenCASCADE's read (parse) alone of the same file, each run as a
// process of its own (so both pay the start-up and the loading of the libraries), processor
// time (user and system, its children included, so what else runs on a busy machine does not
// count), best of BENCH_RUNS runs (default 3): AS1, and plant-sized files tools/step_gen.cpp
// writes: a flat assembly of 10,000 and of 100,000 occurrences of one part, and 100,000 occurrences
// of 1,000 parts nested three deep. One table: the parse, the import with --no-shapes, its ratio
// to the parse and its growth from the row ten times smaller, then the meshing (the import with
// shapes less the one without) and the peak memory of each import. Then the import of one wavy
// B-spline face (tools/wavy_gen.cpp, 100 x 100 poles, 25 waves: its mesh once ran for minutes),
// with the default bounds and with --max-triangles 1000: its time and peak memory.
//
// import_bench IMPORTER STEP_DATA WORK       the table
// import_bench --read FILE                   OpenCASCADE's parse alone
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <STEPControl_Reader.hxx>

#include "step_reader.h"   // parse_step, the importer's own

extern char **environ;

namespace {

int read_only(const char *path)
{
    STEPControl_Reader reader;
    std::string why;
    return parse_step(reader, path, why) ? 0 : 1;
}

struct Measure {
    double seconds = -1;    // the best processor time; negative when a run failed
    double megabytes = 0;   // the peak resident memory of that run, its children included
};

// The command over the runs, standard error to /dev/null (the importer's summary).
Measure best(const std::vector<std::string> &args, int runs)
{
    Measure best;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (int r = 0; r < runs; ++r) {
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid;
        int status = 0;
        rusage usage{};
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0 ||
            wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            best.seconds = -1;
            break;
        }
        auto time = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
        double seconds = time(usage.ru_utime) + time(usage.ru_stime);
        if (best.seconds < 0 || seconds < best.seconds)
            best = {seconds, double(usage.ru_maxrss) / 1024};
    }
    posix_spawn_file_actions_destroy(&quiet);
    return best;
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--read")
        return read_only(argv[2]);
    if (argc != 4) {
        std::fprintf(stderr, "usage: import_bench IMPORTER STEP_DATA WORK\n");
        return 2;
    }
    std::string importer = argv[1], work = argv[3], self = argv[0];
    const char *runs_text = std::getenv("BENCH_RUNS");
    int runs = runs_text ? std::max(1, std::atoi(runs_text)) : 3;
    struct Row {
        const char *name;
        std::string file, generate;   // step_gen's arguments; none for a file of the checkout
        int smaller;                  // the row with a tenth of the occurrences, or -1
    };
    const Row rows[] = {
        {"AS1 (27 occurrences)", std::string(argv[2]) + "/as1.stp", "", -1},
        {"flat, 10,000 of 1 part", work + "/flat_10000.stp", "flat 10000", -1},
        {"flat, 100,000 of 1 part", work + "/flat_100000.stp", "flat 100000", 1},
        {"nested, 100,000 of 1,000 parts", work + "/nested_100000.stp", "nested 100000 1000", -1},
    };
    std::printf("%-32s %9s %11s %6s %6s %9s %9s %9s\n", "STEP file", "parse (s)", "import (s)",
                "ratio", "growth", "mesh (s)", "peak (MB)", "with (MB)");
    int status = 0;
    std::vector<double> seconds;
    for (const Row &row : rows) {
        std::string generate = std::string(STEP_GEN) + " " + row.generate + " >" + row.file;
        if (!row.generate.empty() && std::system(generate.c_str()) != 0) {
            std::fprintf(stderr, "import_bench: cannot write %s\n", row.file.c_str());
            return 1;
        }
        std::string scene = work + "/bench_scene.json";
        Measure parse = best({self, "--read", row.file}, runs);
        Measure boxes = best({importer, row.file, "-o", scene, "--no-shapes"}, runs);
        Measure shapes = best({importer, row.file, "-o", scene}, runs);
        seconds.push_back(boxes.seconds);
        if (parse.seconds < 0 || boxes.seconds < 0 || shapes.seconds < 0) {
            std::printf("%-32s failed\n", row.name);
            status = 1;
            continue;
        }
        std::string growth =
            row.smaller < 0
                ? ""
                : std::to_string(boxes.seconds / seconds[std::size_t(row.smaller)]).substr(0, 5);
        std::printf("%-32s %9.3f %11.3f %6.2f %6s %9.3f %9.0f %9.0f\n", row.name, parse.seconds,
                    boxes.seconds, boxes.seconds / parse.seconds, growth.c_str(),
                    std::max(0.0, shapes.seconds - boxes.seconds), boxes.megabytes,
                    shapes.megabytes);
    }
    const std::string wavy = work + "/wavy.stp";
    if (std::system((std::string(WAVY_GEN) + " " + wavy + " 100 25").c_str()) != 0) {
        std::fprintf(stderr, "import_bench: cannot write %s\n", wavy.c_str());
        return 1;
    }
    std::printf("\n%-42s %11s %9s\n", "wavy B-spline face (1 part)", "import (s)", "peak (MB)");
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{}, {"--max-triangles", "1000"}, {"--detail", "coarse"}}) {
        std::vector<std::string> args = {importer, wavy, "-o", work + "/bench_scene.json"};
        args.insert(args.end(), options.begin(), options.end());
        Measure import = best(args, runs);
        std::string name = options.empty() ? "defaults" : options[0] + " " + options[1];
        if (import.seconds < 0) {
            std::printf("%-42s failed\n", name.c_str());
            status = 1;
            continue;
        }
        std::printf("%-42s %11.3f %9.0f\n", name.c_str(), import.seconds, import.megabytes);
    }
    return status;
}
