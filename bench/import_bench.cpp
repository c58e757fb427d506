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
// With --distinct, plants of that many distinct box parts, each placed once (step_gen distinct):
// the import with shapes at --jobs 1 beside OpenCASCADE's plain way with the same file (read, the
// document transfer, each part meshed at the importer's deflection), their ratio, and the growth
// of the import's processor time and peak memory from the row ten times smaller; then its wall
// time at --jobs 1 and --jobs 2 and their ratio (meaningful on a machine otherwise idle only),
// and the serial share of its processor time at --jobs 1: the parse and the structure before the
// parts' shapes, the scene's building and writing after them (import_bench --phases).
//
// import_bench IMPORTER STEP_DATA WORK       the table
// import_bench --distinct IMPORTER WORK P... the distinct parts' table
// import_bench --read FILE                   OpenCASCADE's parse alone
// import_bench --plain FILE                  OpenCASCADE's plain way
// import_bench --phases FILE SCENE           the import's phases, processor seconds: before the
//                                            parts' shapes, the shapes, after them
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <string>
#include <vector>

#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <Bnd_Box.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPControl_Reader.hxx>
#include <TDF_LabelSequence.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include "part_mesh.h"     // part_deflection, angular_deflection
#include "scene.h"         // save_scene
#include "scene_build.h"   // load_assembly
#include "step_reader.h"   // parse_step, read_step: the importer's own

extern char **environ;

namespace {

int read_only(const char *path)
{
    STEPControl_Reader reader;
    std::string why;
    return parse_step(reader, path, why) ? 0 : 1;
}

// What a program using the library would do: the file read into a document, then each part
// (each shape that is not an assembly) meshed once, at the deflection the importer takes.
int plain_way(const char *path)
{
    Handle(TDocStd_Document) document;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
    XCAFDoc_DocumentTool::SetLengthUnit(document, 0.001);
    STEPCAFControl_Reader reader;
    if (reader.ReadFile(path) != IFSelect_RetDone || !reader.Transfer(document))
        return 1;
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
    TDF_LabelSequence labels;
    shapes->GetShapes(labels);
    int meshed = 0;
    for (const TDF_Label &label : labels) {
        if (XCAFDoc_ShapeTool::IsAssembly(label))
            continue;
        TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(label);
        Bnd_Box box;
        BRepBndLib::Add(shape, box);
        if (box.IsVoid())
            continue;
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        BRepMesh_IncrementalMesh(shape, part_deflection({x0, y0, z0}, {x1, y1, z1}, Detail::Normal),
                                 false, angular_deflection, false);
        ++meshed;
    }
    XCAFApp_Application::GetApplication()->Close(document);
    return meshed > 0 ? 0 : 1;
}

double processor_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The import as hostsim-import does it at --jobs 1, in this process, timed by phase: the
// processor time before the parts' shapes (the parse and the structure), the shapes, and after
// them (the scene built and written); printed as three numbers.
int phases(const char *path, const char *scene)
{
    const double start = processor_seconds();
    double shapes_start = -1;
    ReadOptions options;
    options.stage = [&shapes_start](const std::string &stage) {
        if (shapes_start < 0 && stage.rfind("shapes: ", 0) == 0)
            shapes_start = processor_seconds();
    };
    StepAssembly step;
    std::string error;
    if (!read_step(path, options, step, error) || shapes_start < 0) {
        std::fprintf(stderr, "import_bench: %s\n", error.c_str());
        return 1;
    }
    const double shapes_end = processor_seconds();
    std::vector<std::string> notes;
    keep_triangles_within(step, options.max_triangles);
    ImportNames names;
    names.top = "plant";
    ModelState models;
    bool own_top = false;
    if (!load_assembly(step, names, path, models, notes, own_top).is_ok() ||
        !save_scene(models, scene).is_ok()) {
        std::fprintf(stderr, "import_bench: %s: cannot be built or written\n", scene);
        return 1;
    }
    std::printf("%.3f %.3f %.3f\n", shapes_start - start, shapes_end - shapes_start,
                processor_seconds() - shapes_end);
    return 0;
}

struct Measure {
    double seconds = -1;    // the best processor time; negative when a run failed
    double megabytes = 0;   // the peak resident memory of that run, its children included
    double wall = -1;       // the best wall time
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
        const auto start = std::chrono::steady_clock::now();
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0 ||
            wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            best.seconds = -1;
            break;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                                .count();
        auto time = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
        double seconds = time(usage.ru_utime) + time(usage.ru_stime);
        if (best.seconds < 0 || seconds < best.seconds) {
            best.seconds = seconds;
            best.megabytes = double(usage.ru_maxrss) / 1024;
        }
        best.wall = best.wall < 0 ? wall : std::min(best.wall, wall);
    }
    posix_spawn_file_actions_destroy(&quiet);
    return best;
}

// The --distinct table: for each count of parts, the import with shapes at --jobs 1 and the
// plain way, then the wall times at --jobs 1 and 2 and the serial share.
int distinct_table(const std::string &self, const std::string &importer, const std::string &work,
                   const std::vector<long> &counts, int runs)
{
    std::printf("%-24s %9s %11s %9s %10s %9s %6s %7s %7s | %8s %8s %6s %7s\n", "distinct parts",
                "file (MB)", "import (s)", "peak (MB)", "plain (s)", "peak (MB)", "ratio",
                "growth", "memory", "1 job", "2 jobs", "ratio", "serial");
    std::printf("%-24s %9s %11s %9s %10s %9s %6s %7s %7s | %8s %8s %6s %7s\n", "", "",
                "--jobs 1", "", "", "", "", "", "", "wall (s)", "wall (s)", "", "share");
    int status = 0;
    std::vector<Measure> imports;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const std::string file = work + "/distinct_" + std::to_string(counts[i]) + ".stp";
        const std::string scene = work + "/bench_scene.json";
        const std::string generate =
            std::string(STEP_GEN) + " distinct " + std::to_string(counts[i]) + " >" + file;
        if (std::system(generate.c_str()) != 0) {
            std::fprintf(stderr, "import_bench: cannot write %s\n", file.c_str());
            return 1;
        }
        Measure import = best({importer, file, "-o", scene, "--jobs", "1"}, runs);
        Measure two = best({importer, file, "-o", scene, "--jobs", "2"}, runs);
        Measure plain = best({self, "--plain", file}, runs);
        double head = 0, shapes = 0, tail = 0;
        FILE *timed = popen((self + " --phases " + file + " " + scene).c_str(), "r");
        bool phased = timed && std::fscanf(timed, "%lf %lf %lf", &head, &shapes, &tail) == 3;
        phased = timed && pclose(timed) == 0 && phased;
        imports.push_back(import);
        const std::string name = std::to_string(counts[i]) + " (" + std::to_string(counts[i] / 10) +
                                 (counts[i] % 10 ? "+1" : "") + " units)";
        if (import.seconds < 0 || two.seconds < 0 || plain.seconds < 0 || !phased) {
            std::printf("%-24s failed\n", name.c_str());
            status = 1;
            continue;
        }
        // against the row with a tenth of the parts, when there is one
        std::string growth, memory;
        for (std::size_t j = 0; j < i; ++j)
            if (counts[j] * 10 == counts[i] && imports[j].seconds > 0) {
                growth = std::to_string(import.seconds / imports[j].seconds).substr(0, 5);
                memory = std::to_string(import.megabytes / imports[j].megabytes).substr(0, 5);
            }
        struct stat size {};
        stat(file.c_str(), &size);
        std::printf("%-24s %9.1f %11.3f %9.0f %10.3f %9.0f %6.2f %7s %7s | %8.3f %8.3f %6.2f %6.0f%%\n",
                    name.c_str(), double(size.st_size) / 1e6, import.seconds, import.megabytes,
                    plain.seconds, plain.megabytes, import.seconds / plain.seconds, growth.c_str(),
                    memory.c_str(), import.wall, two.wall, two.wall / import.wall,
                    100 * (head + tail) / (head + shapes + tail));
    }
    return status;
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--read")
        return read_only(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--plain")
        return plain_way(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--phases")
        return phases(argv[2], argv[3]);
    const char *runs_text = std::getenv("BENCH_RUNS");
    int runs = runs_text ? std::max(1, std::atoi(runs_text)) : 3;
    if (argc >= 5 && std::string(argv[1]) == "--distinct") {
        std::vector<long> counts;
        for (int a = 4; a < argc; ++a)
            counts.push_back(std::max(1L, std::atol(argv[a])));
        return distinct_table(argv[0], argv[2], argv[3], counts, runs);
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: import_bench IMPORTER STEP_DATA WORK\n"
                             "       import_bench --distinct IMPORTER WORK PARTS...\n");
        return 2;
    }
    std::string importer = argv[1], work = argv[3], self = argv[0];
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
