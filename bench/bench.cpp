// make bench: scene load, one placement through the add-in, save and a whole hostsim run on
// scenes of N components of two shapes (tools/scene_gen): the plant, all packaged and the
// layout part's csys placed each on its own; and the layout plant, a third of it constrained to
// the layout part's base csys and the layout part's csys offset from it. Beside them, the JSON
// library's own floors: its SAX parse of the same file with a handler that does nothing, and its
// dump() of the same document built in memory, written and flushed the same way. One table at the
// end: each figure, its ratio to its floor, and the peak memory of a hostsim run against the scene
// file's size, for each shape.
//
// Then a batch placement of 1,000 and of 10,000 packaged components in an assembly of 100,000,
// and the peak memory of a hostsim run on many middle-sized models (scene_gen --models 200 512)
// above an empty session's, against the scene file.
//
// BENCH_SIZES (default "1000 10000 100000 1000000") picks the N; BENCH_SEED the scenes' seed.
// Every figure is processor time (user and system) and the best of its runs, which a busy
// machine disturbs least.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <tuple>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "placement.h"
#include "session.h"

extern char **environ;

namespace {

// The scenes' shapes: the plant (scene_gen N) and the layout plant (scene_gen --layout N).
enum class SceneShape { Plant, Layout };

struct Figures {
    double file_mb = 0;
    double sax = 0, load = 0, place = 0, save = 0, dump = 0, run = 0;   // seconds, best run
    double peak_mb = 0;
};
std::map<std::pair<SceneShape, long>, Figures> figures;

std::string work_dir()
{
    return BENCH_DIR;
}

// Runs argv[0] with the arguments, standard output to out (or /dev/null); false when it did
// not end with status 0. With figures given, the program runs under GNU time, which gives
// its processor time (user and system) in seconds and its maximum resident size in MB. GNU
// time starts it from its own small process: a child spawned straight from this one would
// count this process's memory as its own (Linux folds the memory a process had before its
// exec into its peak).
bool run_child(std::vector<std::string> args, const std::string &out, double *seconds = nullptr,
               double *peak_mb = nullptr)
{
    std::string measured = work_dir() + "/measured.txt";
    if (seconds)
        args.insert(args.begin(), {"/usr/bin/time", "-f", "%U %S %M", "-o", measured, "--"});
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    if (seconds) {
        double user = 0, system = 0, kilobytes = 0;
        std::ifstream(measured) >> user >> system >> kilobytes;
        *seconds = user + system;
        *peak_mb = kilobytes / 1024.0;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char *seed()
{
    const char *text = std::getenv("BENCH_SEED");
    return text ? text : "1";
}

// The file at path, made by the generator with args when it is not there yet.
void generate(const std::vector<std::string> &args, const std::string &path)
{
    if (!std::ifstream(path) && (!run_child(args, path + ".new") ||
                                 std::rename((path + ".new").c_str(), path.c_str()) != 0)) {
        std::fprintf(stderr, "bench: cannot make %s\n", path.c_str());
        std::exit(1);
    }
}

// The scene of n components of the shape; a plant with all of them packaged, or only
// `packaged` of them (a batch's scene).
const std::string &scene(SceneShape shape, long n, long packaged = -1)
{
    static std::map<std::tuple<SceneShape, long, long>, std::string> made;
    std::string &path = made[{shape, n, packaged}];
    if (path.empty()) {
        std::vector<std::string> args = {SCENE_GEN, std::to_string(n), seed()};
        path = work_dir() + "/plant_" + std::to_string(n) + "_" + seed();
        if (shape == SceneShape::Layout) {
            args.insert(args.begin() + 1, "--layout");
            path = work_dir() + "/layout_" + std::to_string(n) + "_" + seed();
        }
        if (packaged >= 0) {
            args.push_back(std::to_string(packaged));
            path += "_" + std::to_string(packaged);
        }
        path += ".json";
        generate(args, path);
        if (packaged < 0) {
            std::ifstream in(path, std::ios::binary | std::ios::ate);
            figures[{shape, n}].file_mb = static_cast<double>(in.tellg()) / 1e6;
        }
    }
    return path;
}

// The acts of `count` placements in the scene of n components of the shape, one after another:
// for the plant, its one packaged component PACKAGE; for the layout plant, as the generator
// spreads them.
std::string placements(SceneShape shape, long n, int count)
{
    if (shape == SceneShape::Plant)
        return "menu 拘束配置.\npick PACKAGE\n";
    std::string path =
        work_dir() + "/layout_" + std::to_string(n) + "_picks_" + std::to_string(count) + ".txt";
    generate({SCENE_GEN, "--layout-picks", std::to_string(n), std::to_string(count)}, path);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void keep_best(double &figure, double seconds)
{
    figure = figure == 0 ? seconds : std::min(figure, seconds);
}

// The processor time this process has had, user and system: unlike the wall clock, what
// other work on a busy machine takes does not count.
double cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times one run of f (processor time) as the benchmark's iteration time and keeps the best in
// figure.
template <class F>
void timed(benchmark::State &state, double &figure, F f)
{
    double start = cpu_seconds();
    f();
    double seconds = cpu_seconds() - start;
    state.SetIterationTime(seconds);
    keep_best(figure, seconds);
}

void load(const std::string &path)
{
    if (Status loaded = load_scene(path); !loaded.is_ok()) {
        std::fprintf(stderr, "bench: %s\n", loaded.message().c_str());
        std::exit(1);
    }
}

// A SAX handler that does nothing: the parse alone.
struct NullHandler : nlohmann::json_sax<nlohmann::json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t &) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }
};

void BM_sax_floor(benchmark::State &state, SceneShape shape, long n)
{
    const std::string &path = scene(shape, n);
    for (auto _ : state)
        timed(state, figures[{shape, n}].sax, [&] {
            std::ifstream in(path, std::ios::binary);
            NullHandler handler;
            if (!nlohmann::json::sax_parse(in, &handler))
                std::exit(1);
        });
}

void BM_load(benchmark::State &state, SceneShape shape, long n)
{
    const std::string &path = scene(shape, n);
    for (auto _ : state)
        timed(state, figures[{shape, n}].load, [&] { load(path); });
    session() = Session();
}

// One of the add-in's entries (`place` with PLANT), a fresh load of the scene at path before
// each run, `acts` the script its questions read, its transcript thrown away; the best time in
// figure. Afterwards LAYOUT must hold layout_features features, or the bench ends saying
// `missing`.
void run_add_in(benchmark::State &state, const std::string &path, const char *acts,
                int (*place)(ProAppData, int), double &figure, std::size_t layout_features,
                const char *missing)
{
    std::string script = work_dir() + "/acts.txt";
    std::ofstream(script) << acts;
    session().text_dir = TEXT_DIR;
    int saved_stdout = dup(1);
    for (auto _ : state) {
        load(path);
        if (Status opened = open_script(script); !opened.is_ok()) {
            std::fprintf(stderr, "bench: %s\n", opened.message().c_str());
            std::exit(1);
        }
        ProMdl plant = model_handle(*find_model("PLANT"));
        std::fflush(stdout);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
        timed(state, figure, [&] { place(&plant, 0); });
        std::fflush(stdout);
        dup2(saved_stdout, 1);
    }
    close(saved_stdout);
    if (find_model("LAYOUT")->features.size() != layout_features) {
        std::fprintf(stderr, "bench: %s\n", missing);
        std::exit(1);
    }
    session() = Session();
}

// From the pick of the (first) packaged component to the tree refresh.
void BM_place(benchmark::State &state, SceneShape shape, long n)
{
    std::string acts = placements(shape, n, 1);
    acts = acts.substr(acts.find('\n') + 1);   // the pick, without the menu
    run_add_in(state, scene(shape, n), acts.c_str(), place_packaged_component,
               figures[{shape, n}].place, static_cast<std::size_t>(std::max(1L, n / 10)) + 1,
               "the placement made no csys");
}

// A batch placement in an assembly of batch_assembly components of which k are packaged (and
// PACKAGE, the last): from the button to the tree refresh, "y" typed at the question.
const long batch_assembly = 100000;
std::map<long, double> batch_seconds;

void BM_batch(benchmark::State &state, long k)
{
    run_add_in(state, scene(SceneShape::Plant, batch_assembly, k), "type y\n", place_all_packaged,
               batch_seconds[k], static_cast<std::size_t>(batch_assembly / 10 + k + 1),
               "the batch did not place every packaged component");
}

void BM_save(benchmark::State &state, SceneShape shape, long n)
{
    load(scene(shape, n));
    std::string out = work_dir() + "/saved.json";
    for (auto _ : state)
        timed(state, figures[{shape, n}].save, [&] {
            if (Status saved = save_scene(out); !saved.is_ok()) {
                std::fprintf(stderr, "bench: %s\n", saved.message().c_str());
                std::exit(1);
            }
        });
    session() = Session();
}

// The same document as the saver writes, built in memory, dumped by the library and written
// and flushed to a file the same way.
void BM_dump_floor(benchmark::State &state, SceneShape shape, long n)
{
    std::string saved = work_dir() + "/saved.json", out = work_dir() + "/dumped.json";
    nlohmann::ordered_json document;
    {
        load(scene(shape, n));
        if (!save_scene(saved).is_ok())
            std::exit(1);
        session() = Session();
        std::ifstream in(saved, std::ios::binary);
        document = nlohmann::ordered_json::parse(in);
    }
    for (auto _ : state)
        timed(state, figures[{shape, n}].dump, [&] {
            std::string text = document.dump();
            std::FILE *file = std::fopen(out.c_str(), "wb");
            if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
                std::fflush(file) != 0 || std::fclose(file) != 0)
                std::exit(1);
        });
}

// The layout plant's hostsim run places this many packaged components one after another.
const int layout_run_placements = 40;

// hostsim as a person runs it: load, the placements (one in the plant), save.
void BM_hostsim(benchmark::State &state, SceneShape shape, long n)
{
    std::string script = work_dir() + "/place.txt";
    std::ofstream(script) << "menubar tMenuBar demo\n"
                          << placements(shape, n, layout_run_placements) << "menu QUIT\n";
    Figures &f = figures[{shape, n}];
    for (auto _ : state) {
        double seconds = 0, peak = 0;
        if (!run_child({HOSTSIM, "--scene", scene(shape, n), "--script", script, "--save",
                        work_dir() + "/hostsim.saved.json"},
                       "", &seconds, &peak)) {
            std::fprintf(stderr, "bench: hostsim failed on %s\n", scene(shape, n).c_str());
            std::exit(1);
        }
        state.SetIterationTime(seconds);
        keep_best(f.run, seconds);
        f.peak_mb = std::max(f.peak_mb, peak);
        state.counters["peak_MB"] = peak;
    }
}

// Many middle-sized models: memory must grow with each model, not by a large block a model (a
// chunk of 2 MiB each once a model passed 511 features made this 1.8 MB scene take 437 MB).
// The peak of a hostsim run on it (load, no act, save) and of the same run on an empty scene.
const long many_models = 200, many_features = 512;
struct ManyModels {
    double file_mb = 0, peak_mb = 0, empty_mb = 0;
} many_figures;

void BM_many_models(benchmark::State &state)
{
    std::string scene = work_dir() + "/models_" + std::to_string(many_models) + "_" +
                        std::to_string(many_features) + ".json";
    std::string empty = work_dir() + "/empty.json", script = work_dir() + "/no_acts.txt";
    generate({SCENE_GEN, "--models", std::to_string(many_models), std::to_string(many_features)},
             scene);
    std::ofstream(empty) << "{\"models\": []}\n";
    std::ofstream(script).flush();
    many_figures.file_mb = static_cast<double>(std::ifstream(scene, std::ios::ate).tellg()) / 1e6;
    for (auto _ : state) {
        double seconds = 0, peak = 0, empty_seconds = 0, empty_peak = 0;
        std::string saved = work_dir() + "/many.saved.json";
        if (!run_child({HOSTSIM, "--scene", empty, "--script", script, "--save", saved}, "",
                       &empty_seconds, &empty_peak) ||
            !run_child({HOSTSIM, "--scene", scene, "--script", script, "--save", saved}, "",
                       &seconds, &peak)) {
            std::fprintf(stderr, "bench: hostsim failed on %s\n", scene.c_str());
            std::exit(1);
        }
        state.SetIterationTime(seconds);
        many_figures.peak_mb = std::max(many_figures.peak_mb, peak);
        many_figures.empty_mb = std::max(many_figures.empty_mb, empty_peak);
        state.counters["peak_MB"] = peak;
    }
}

std::vector<long> sizes()
{
    const char *text = std::getenv("BENCH_SIZES");
    std::istringstream in(text ? text : "1000 10000 100000 1000000");
    std::vector<long> n;
    for (long v; in >> v;)
        n.push_back(v);
    return n;
}

// Fewer runs as the scenes grow.
int runs(long n)
{
    return n <= 10000 ? 10 : n <= 100000 ? 3 : 1;
}

void print_table()
{
    std::printf("\n%9s %8s | %7s %7s %5s | %8s %6s | %7s %7s %5s | %7s %8s %6s\n", "N", "file MB",
                "load s", "SAX s", "ratio", "place ms", "growth", "save s", "dump s", "ratio",
                "run s", "peak MB", "/file");
    const Figures *previous = nullptr;
    long previous_n = 0;
    std::optional<SceneShape> heading;
    for (const auto &[key, f] : figures) {
        auto [shape, n] = key;
        if (heading != shape) {
            heading = shape;
            if (shape == SceneShape::Plant)
                std::printf("the plant (scene_gen N):\n");
            else
                std::printf("the layout plant (scene_gen --layout N), %d placements in its "
                            "hostsim run:\n",
                            layout_run_placements);
            previous = nullptr;
        }
        char growth[16] = "-";
        if (previous && previous->place > 0)
            std::snprintf(growth, sizeof growth, "%.1f/%ldx", f.place / previous->place,
                          n / previous_n);
        std::printf(
            "%9ld %8.1f | %7.3f %7.3f %5.2f | %8.2f %6s | %7.3f %7.3f %5.2f | %7.2f %8.0f %6.2f\n",
            n, f.file_mb, f.load, f.sax, f.load / f.sax, f.place * 1e3, growth, f.save, f.dump,
            f.save / f.dump, f.run, f.peak_mb, f.peak_mb / f.file_mb);
        previous = &f;
        previous_n = n;
    }
    std::printf("ratios: load / SAX parse floor, save / dump floor, peak memory of a hostsim run "
                "/ scene file; growth: one placement's time against the N before\n");
    if (batch_seconds.size() == 2) {
        double few = batch_seconds.begin()->second, many = batch_seconds.rbegin()->second;
        std::printf(
            "\nbatch placement in a %ld-component assembly: %ld packaged %.3f s, %ld packaged "
            "%.3f s, ratio %.1f for %ldx the components\n",
            batch_assembly, batch_seconds.begin()->first, few, batch_seconds.rbegin()->first, many,
            many / few, batch_seconds.rbegin()->first / batch_seconds.begin()->first);
    }
    if (many_figures.peak_mb > 0)
        std::printf("\n%ld models of %ld features (scene_gen --models, %.1f MB): peak %.0f MB, "
                    "an empty session %.0f MB, ratio (peak - empty) / file %.1f\n",
                    many_models, many_features, many_figures.file_mb, many_figures.peak_mb, many_figures.empty_mb,
                    (many_figures.peak_mb - many_figures.empty_mb) / many_figures.file_mb);
}

}   // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    for (SceneShape shape : {SceneShape::Plant, SceneShape::Layout})
        for (long n : sizes()) {
            std::string suffix =
                (shape == SceneShape::Layout ? "/layout/" : "/") + std::to_string(n);
            auto add = [&](const char *name, void (*f)(benchmark::State &, SceneShape, long),
                           int at_least = 1) {
                benchmark::RegisterBenchmark((name + suffix).c_str(), f, shape, n)
                    ->UseManualTime()
                    ->Iterations(std::max(at_least, runs(n)))
                    ->Unit(benchmark::kMillisecond);
            };
            add("sax_floor", BM_sax_floor);
            add("load", BM_load);
            add("place", BM_place, 5);   // a few milliseconds, which a busy moment disturbs most
            add("dump_floor", BM_dump_floor);
            add("save", BM_save);
            add("hostsim_run", BM_hostsim);
        }
    for (long k : {1000L, 10000L})
        benchmark::RegisterBenchmark(("batch/" + std::to_string(k)).c_str(), BM_batch, k)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("many_models/200x512", BM_many_models)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_table();
    return 0;
}
