// The importer's time beside OpenCASCADE's own read and transfer of the same file, each run as
// a process of its own (so both pay the start-up and the loading of the libraries), best of
// BENCH_RUNS runs (default 3): AS1, and a 10,000-occurrence assembly written here with
// OpenCASCADE's writer. One table: each time and the importer's ratio to the reader's.
//
// import_bench IMPORTER STEP_DATA WORK       the table
// import_bench --read FILE                   OpenCASCADE's read and transfer alone
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <IFSelect_ReturnStatus.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>

#include "step_fixtures.h"

extern char **environ;

namespace {

// What the importer asks of the reader, and nothing more.
int read_only(const char *path)
{
    Handle(TDocStd_Document) document;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
    XCAFDoc_DocumentTool::SetLengthUnit(document, 0.001);
    STEPCAFControl_Reader reader;
    reader.SetColorMode(false);
    reader.SetLayerMode(false);
    reader.SetPropsMode(false);
    reader.SetGDTMode(false);
    reader.SetMatMode(false);
    reader.SetViewMode(false);
    bool ok = reader.ReadFile(path) == IFSelect_RetDone && reader.Transfer(document);
    XCAFApp_Application::GetApplication()->Close(document);
    return ok ? 0 : 1;
}

// The best wall time of the command over the runs; negative when a run failed.
double best_time(const std::vector<std::string> &args, int runs)
{
    double best = -1;
    for (int r = 0; r < runs; ++r) {
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        auto start = std::chrono::steady_clock::now();
        pid_t pid;
        int status = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

}  // namespace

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
    std::string large = work + "/large_10000.stp";
    if (!write_large_assembly(large, 100, 99)) {   // 100 groups of 99, and the 100 groups
        std::fprintf(stderr, "import_bench: cannot write %s\n", large.c_str());
        return 1;
    }
    struct Row {
        const char *name;
        std::string file;
    };
    const Row rows[] = {{"AS1 (27 occurrences)", std::string(argv[2]) + "/as1.stp"},
                        {"generated (10,000 occurrences)", large}};
    std::printf("%-32s %14s %14s %8s\n", "STEP file", "reader (s)", "importer (s)", "ratio");
    int status = 0;
    for (const Row &row : rows) {
        double reader = best_time({self, "--read", row.file}, runs);
        double import = best_time({importer, row.file, "-o", work + "/bench_scene.json"}, runs);
        if (reader < 0 || import < 0) {
            std::printf("%-32s failed\n", row.name);
            status = 1;
            continue;
        }
        std::printf("%-32s %14.3f %14.3f %8.2f\n", row.name, reader, import, import / reader);
    }
    return status;
}
