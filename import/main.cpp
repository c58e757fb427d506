// hostsim-import: a STEP assembly to a scene hostsim runs. The scene is built through the
// stand-in's own model builder (with the loader's checks, see load_assembly) and saved by its
// saver (the safe writer), so it is exactly what a save writes. The import runs in a child
// process: should OpenCASCADE's transfer die on a file the checks let through, the parent says
// where, and nothing is written.
#include <CLI/CLI.hpp>
#include <Standard_Version.hxx>
#include <nlohmann/json.hpp>   // the version, for --version

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "contained.h"
#include "output.h"
#include "scene.h"
#include "scene_build.h"
#include "scene_names.h"
#include "shown.h"   // shown_input

extern const char project_version[];   // written by the build (cmake/project_version.cmake)

namespace {

namespace fs = std::filesystem;

int fail(const std::string &why)
{
    std::fprintf(stderr, "hostsim-import: %s\n", why.c_str());
    return 2;
}

struct Run {
    std::string input, output;
    ImportNames names;
    bool lenient = false;
    bool shapes = true;
    Detail detail = Detail::Normal;
    long long max_triangles = 5000000;
    unsigned jobs = 1;
};

// What the import is doing, drawn on standard error once it has taken a second, when that is a
// terminal: one line, redrawn in place, taken away before anything else is said.
class Progress {
public:
    explicit Progress(bool shown) : shown_(shown)
    {
        if (shown_)
            drawer_ = std::thread([this] { draw(); });
    }
    ~Progress() { stop(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void say(const std::string &stage)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stage_ = stage;
    }

    void stop()
    {
        if (!drawer_.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        drawer_.join();
    }

private:
    void draw()
    {
        const auto start = std::chrono::steady_clock::now();
        std::string drawn;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return done_; })) {
            double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::string line = stage_ + " (" + std::to_string(long(seconds)) + " s)";
            if (seconds < 1 || stage_.empty() || line == drawn)
                continue;
            std::fprintf(stderr, "\rhostsim-import: %s\033[K", line.c_str());
            std::fflush(stderr);
            drawn = line;
        }
        if (!drawn.empty())
            std::fprintf(stderr, "\r\033[K");
    }

    bool shown_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string stage_;
    bool done_ = false;
    std::thread drawer_;
};

// The output may not be any file the import read, under any name.
bool output_is_read(const std::string &output, const std::vector<std::string> &files,
                    std::string &error)
{
    for (const std::string &file : files) {
        std::error_code ec;
        if (fs::equivalent(output, file, ec)) {
            error = shown_input(output) + ": is " + shown_input(file) +
                    ", which the import reads: choose another output";
            return true;
        }
    }
    return false;
}

// The import itself, telling the parent where it is: reading "FILE: #742 (product "nut")",
// meshing it, writing "SCENE". With jobs, the parts' shapes are done by workers of its own.
int import(const Run &run, const ChildChannel &parent)
{
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (output_is_read(run.output, {run.input},
                       error))   // before the reading, which may take a while
        return fail(error);
    ReadOptions options;
    options.lenient = run.lenient;
    options.shapes = run.shapes;
    options.detail = run.detail;
    options.max_triangles = run.max_triangles;
    options.jobs = run.jobs;
    options.free_at_end = false;   // this process ends once the scene is written
    options.parsing = options.transferring = [&parent](const std::string &where) {
        parent.tell(Stage::reading, where);
    };
    options.meshing = [&parent](const std::string &where) {
        parent.tell(Stage::meshing, where);
    };
    Progress progress(isatty(STDERR_FILENO));
    options.stage = [&progress](const std::string &stage) { progress.say(stage); };
    StepAssembly step;
    bool read = read_step(run.input, options, step, error) &&
                !output_is_read(run.output, step.files, error);
    std::vector<std::string> notes = step.notes;
    if (std::size_t boxed = read ? keep_triangles_within(step, run.max_triangles) : 0)
        notes.push_back(std::to_string(boxed) +
                        (boxed == 1 ? " part keeps its box" : " parts keep their boxes") +
                        " alone: the shapes hold at most --max-triangles " +
                        std::to_string(run.max_triangles) + " triangles, largest parts first");
    const long long triangles = shape_triangles(step);   // before the shapes move to models
    bool own_top = false, saved = false;
    if (read) {
        progress.say("writing " + shown_input(run.output));
        parent.tell(Stage::writing, shown_input(run.output));
        ModelState models;
        Status built = load_assembly(step, run.names, run.input, models, notes, own_top);
        if (built.is_ok())
            built = save_scene(models, run.output);
        error = built.message();
        saved = built.is_ok();
    }
    progress.stop();
    for (const std::string &warning : step.warnings)
        std::fprintf(stderr, "hostsim-import: warning: %s\n", warning.c_str());
    for (const std::string &note : notes)
        std::fprintf(stderr, "hostsim-import: %s\n", note.c_str());
    if (!saved)
        return fail(error);
    std::size_t parts = 0;
    for (const StepProduct &p : step.products)
        parts += p.occurrences.empty();
    double occurrences = occurrences_below(step, step.roots) - (own_top ? 0 : 1);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string warnings =
        step.warnings.empty() ? "" : std::to_string(step.warnings.size()) + " warnings, ";
    std::fprintf(stderr,
                 "hostsim-import: %s: %zu products (%zu parts), %.0f occurrences, %lld triangles, "
                 "%s%.2f s; run: hostsim --scene %s\n",
                 shown_input(run.input).c_str(), step.products.size(), parts, occurrences,
                 triangles, warnings.c_str(), seconds, shown_input(run.output).c_str());
    return 0;
}

// Runs the import in a child process (contained.h): a child that dies is told by where it died,
// a signal that stops the importer stops the child first, and in either case nothing is left
// written.
int contained(const Run &run)
{
    Children children;
    std::string error;
    if (!children.start([&run](const ChildChannel &parent) { return import(run, parent); },
                        error))
        return fail("cannot start the import: " + error);
    const ChildEnd end = children.wait().front();
    if (end.exited && (end.status == 0 || end.status == 2))
        return end.status;
    // any other end (a signal; a sanitizer's exit) is a death, which left its progress line
    remove_temporaries(run.output, end.pid);
    if (isatty(STDERR_FILENO))
        std::fprintf(stderr, "\r\033[K");
    if (int signal = children.stopped_by()) {
        fail(shown_input(run.input) + ": stopped (" + strsignal(signal) + "); nothing written");
        end_by(signal);
    }
    return fail(died(end, shown_input(run.input)));
}

// Standard input, output and error open whatever the caller left closed: a closed one would
// otherwise be the next file the import opens. Output and error open for reading only, so that
// a write there fails as it would have.
void standard_streams_open()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int opened = open("/dev/null", O_RDONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
}

// The processors this process may run on: --jobs' default.
unsigned cores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return unsigned(std::clamp(CPU_COUNT(&set), 1, int(most_jobs)));
}

// A count of jobs, in decimal digits alone, from 1 to most_jobs.
std::string jobs_refused(std::string &text)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) < 1 || std::stoul(text) > most_jobs)
        return "\"" + shown_input(text) + "\" is not a count of jobs: a whole number from 1 to " +
               std::to_string(most_jobs);
    return "";
}

// A count of triangles, in decimal digits alone: not "-1", not "0x10", not "1e6".
std::string count_refused(std::string &text)
{
    const std::size_t most_digits = 18;   // within a long long
    if (text.empty() || text.size() > most_digits ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return "\"" + shown_input(text) +
               "\" is not a count of triangles: a whole number from 0, in at most " +
               std::to_string(most_digits) + " decimal digits";
    return "";
}

}   // namespace

int main(int argc, char **argv)
{
    // Memory freed is kept for the next allocation, not given back to the system at once: the
    // mesher frees and takes again blocks of half a megabyte for every part, which otherwise
    // were mapped, faulted in and unmapped each time (a tenth of a plant's import).
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    standard_streams_open();
    set_output_program("hostsim-import");
    Run run;
    CLI::App app("hostsim-import: a STEP assembly (AP203, AP214, AP242) as a scene for hostsim");
    app.add_option("FILE", run.input, "the STEP file")->required();
    app.add_option("-o,--output", run.output, "the scene to write (JSON)")->required();
    app.add_option("--layout", run.names.layout, "the layout part added to the top assembly")
        ->capture_default_str();
    app.add_option("--csys", run.names.csys, "the coordinate system every model gets")
        ->capture_default_str();
    app.add_flag(
        "--lenient", run.lenient,
        "import what the checks doubt in a stated way, one warning each, instead of stopping");
    app.add_flag("!--no-shapes", run.shapes, "every model its box alone, no mesh of its shape");
    const std::map<std::string, Detail> details = {
        {"coarse", Detail::Coarse}, {"normal", Detail::Normal}, {"fine", Detail::Fine}};
    app.add_option("--detail", run.detail,
                   "the meshes' linear deflection: 0.1% of each part's box diagonal times 4 "
                   "(coarse), 1 (normal) or 1/4 (fine)")
        ->transform(CLI::CheckedTransformer(details))
        ->default_str("normal");
    app.add_option("--max-triangles", run.max_triangles,
                   "the most triangles the shapes hold, each distinct part once; above it the "
                   "largest parts keep their boxes alone")
        ->transform(CLI::Validator(count_refused, "COUNT"))
        ->capture_default_str();
    run.jobs = cores();
    app.add_option("--jobs", run.jobs,
                   "the processes that transfer and mesh the parts' shapes, each part in one "
                   "(default: this machine's cores; 1: no process of their own)")
        ->transform(CLI::Validator(jobs_refused, "COUNT"))
        ->capture_default_str();
    app.set_version_flag("--version",
                         std::string("hostsim-import ") + project_version +
                             "; built with OpenCASCADE " OCC_VERSION_COMPLETE
                             ", CLI11 " CLI11_VERSION ", nlohmann_json " +
                             std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + "." +
                             std::to_string(NLOHMANN_JSON_VERSION_MINOR) + "." +
                             std::to_string(NLOHMANN_JSON_VERSION_PATCH),
                         "the version, its commit and the libraries built in");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success &e) {   // --help, --version
        int status = app.exit(e);
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            return fail(std::string("cannot write to standard output: ") + std::strerror(errno));
        return status;
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return 2;
    }
    for (const std::string *name : {&run.names.layout, &run.names.csys})
        if (name->empty() || valid_name(*name) != *name)
            return fail("\"" + shown_input(*name) +
                        "\" is not a name a scene can hold (1 to 31 bytes in "
                        "EUC-JP, no control characters, not starting with #)");
    run.names.top = fs::path(run.input).stem().string();
    Status writable = check_output(run.output);   // before the reading, which may take a while
    if (!writable.is_ok())
        return fail(writable.message());
    return contained(run);
}
