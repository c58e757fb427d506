// The fault sweep: every toolkit call a session makes fails in turn, once alone and once with
// every later call, and each run must still end cleanly: no crash, no sanitizer report, no
// host object left alive, and a saved model that is the model before the session, the fully
// placed model, or the model with only the new layout coordinate system added. One test a
// session, so they run side by side; each leaves the call sites it reached in a record, and a
// last test reads every record to prove that the sweep reached every call site of the host in
// the add-in's sources.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>

#include "hostsim_run.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct SweepCase {
    const char *what;
    const char *folder;   // scene.json and script.txt, from the checkout
    // Also fail each call alone with the statuses that mean something to a visit (user abort,
    // found, continue), besides the general error.
    bool stop_statuses = false;
    // A batch placement: each component of the batch ends in one of the three states on its
    // own (batch_outcome), whatever the others did.
    bool batch = false;
};

struct Plan {
    const char *mode;
    const char *status;   // ":STATUS" or "" for the general error
};

const SweepCase sweep_cases[] = {
    {"start-up and unload", "tests/sessions/unload_only"},
    {"demo menu, a part current", "tests/sessions/menu_part"},
    {"name settings", "tests/sessions/names_edit"},
    {"rounding menu", "tests/sessions/rounding_choices"},
    {"placement: a part placed", "tests/sessions/place_rotated", true},
    {"placement: at the assembly's own orientation", "tests/sessions/place_identity"},
    {"placement: names set, a sub-assembly placed",
     "tests/reliability/sessions/names_then_subassembly"},
    {"placement: a constrained component", "tests/sessions/place_constrained"},
    {"placement: the pick quit", "tests/sessions/place_quit"},
    {"placement: a pick refused, then quit", "tests/sessions/place_subassembly_pick"},
    {"placement: no layout part", "tests/sessions/place_layout_missing"},
    {"placement: the layout component suppressed", "tests/sessions/place_layout_suppressed"},
    {"placement: no base csys", "tests/sessions/place_no_base_csys"},
    {"placement: the base csys differs in case", "tests/sessions/place_base_csys_case"},
    {"placement: the base csys suppressed", "tests/sessions/place_base_csys_suppressed"},
    {"placement: two base csys", "tests/sessions/place_two_base_csys"},
    {"placement: no csys in the component", "tests/sessions/place_component_no_csys"},
    {"placement: the layout part picked", "tests/sessions/place_layout_itself"},
    {"batch: packaged, constrained, suppressed and sub-assembly components",
     "tests/sessions/batch_mixed", false, true},
    {"batch: one component without its csys", "tests/sessions/batch_component_no_csys", false,
     true},
    {"batch: one component", "tests/reliability/sessions/batch_one", true, true},
    {"batch: no layout part", "tests/sessions/batch_layout_missing", false, true},
    {"batch: no base csys", "tests/sessions/batch_no_base_csys", false, true},
    {"batch: none packaged", "tests/sessions/batch_none_packaged", false, true},
};

struct Call {
    long number;
    std::string name;
    long long site;
    bool failed;
};

std::vector<Call> read_call_log(const std::string &path)
{
    std::vector<Call> calls;
    std::istringstream lines(read_text(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Call call{};
        std::string mark;
        words >> call.number >> call.name >> call.site >> mark;
        call.failed = mark == "failed";
        calls.push_back(call);
    }
    return calls;
}

long numbered_calls(const std::vector<Call> &calls)
{
    long n = 0;
    for (const Call &call : calls)
        n = std::max(n, call.number);
    return n;
}

// The model before with every part the session changed taken from the placed model: the state
// a placement keeps when its constraint failed after the layout coordinate system was made.
json with_new_layout_csys(const json &before, const json &placed)
{
    json result = before;
    for (json &model : result["models"])
        for (const json &changed : placed["models"])
            if (changed["name"] == model["name"] && changed["type"] == "part")
                model = changed;
    return result;
}

// Host calls written in the add-in's sources, by name (the string conversions, which are not
// counted calls, left out), from the code with its comments and string literals removed.
std::map<std::string, int> call_sites_in_sources()
{
    std::map<std::string, int> sites;
    const std::regex noise(R"(/\*[\s\S]*?\*/|//[^\n]*|"(\\.|[^"\\])*"|'(\\.|[^'\\])*')");
    const std::regex call(R"(\b(Pro[A-Z][A-Za-z]*)\s*\()");
    for (const char *folder : {"shell", "placement"})
        for (const auto &entry : fs::directory_iterator(fs::path(SOURCE_DIR) / folder)) {
            std::string code = std::regex_replace(read_text(entry.path()), noise, " ");
            for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
                std::string name = (*it)[1];
                if (name != "ProStringToWstring" && name != "ProWstringToString")
                    ++sites[name];
            }
        }
    return sites;
}

struct Outcomes {
    int before = 0, placed = 0, csys_only = 0;
};

// The models a batch changes: the layout part (new csys appended) and the top assembly (its
// components redefined), found as the part and the assembly the clean run changed.
struct BatchModels {
    size_t layout = SIZE_MAX, top = SIZE_MAX;
};

BatchModels batch_models(const json &before, const json &placed)
{
    BatchModels found;
    for (size_t m = 0; m < before["models"].size(); ++m)
        if (before["models"][m] != placed["models"][m])
            (before["models"][m]["type"] == "part" ? found.layout : found.top) = m;
    return found;
}

// A csys of the layout part without its name and id, which the host gives in creation order
// (a creation that failed shifts the names of the later ones).
json unnamed(json csys)
{
    csys.erase("id");
    csys.erase("name");
    return csys;
}

// The csys the layout part of model holds beyond those of before, unnamed, in order.
std::vector<json> new_csys(const json &model, const json &before, size_t layout)
{
    const json &now = model["models"][layout]["features"];
    std::vector<json> added;
    for (size_t i = before["models"][layout]["features"].size(); i < now.size(); ++i)
        added.push_back(unnamed(now[i]));
    return added;
}

// A component feature with the csys its constraints reference in the layout part put in by
// content instead of by name.
json by_content(json feature, const json &layout_model)
{
    if (!feature.contains("constraints"))
        return feature;
    for (json &constraint : feature["constraints"]) {
        json &csys = constraint["assembly_csys"]["csys"];
        for (const json &f : layout_model["features"])
            if (f.value("name", "") == csys.get<std::string>())
                csys = unnamed(f).dump();
    }
    return feature;
}

// The batch's check: every model but the layout part and the top assembly as before; the
// layout part's new csys those of the clean run in their order, some left out; each component
// of the top assembly as before (counted with its new csys when that is there) or as placed.
// Returns what is wrong, or "" with the components' states counted.
std::string batch_outcome(const json &model, const json &before, const json &placed,
                          Outcomes &components)
{
    const BatchModels at = batch_models(before, placed);
    if (at.layout == SIZE_MAX || at.top == SIZE_MAX)
        return model == before ? "" : "the clean run placed nothing, this one changed the model";
    for (size_t m = 0; m < before["models"].size(); ++m)
        if (m != at.layout && m != at.top && model["models"][m] != before["models"][m])
            return "model " + before["models"][m]["name"].get<std::string>() + " changed";

    const json &features = model["models"][at.layout]["features"];
    const json &had = before["models"][at.layout]["features"];
    if (features.size() < had.size() || !std::equal(had.begin(), had.end(), features.begin()))
        return "the layout part's own features changed";
    const std::vector<json> made = new_csys(model, before, at.layout);
    const std::vector<json> clean = new_csys(placed, before, at.layout);
    size_t next = 0;
    for (const json &csys : made) {
        while (next < clean.size() && clean[next] != csys)
            ++next;
        if (next == clean.size())
            return "a new csys the clean run did not make, or out of order: " + csys.dump();
        ++next;
    }

    const json &top = model["models"][at.top]["features"];
    const json &top_before = before["models"][at.top]["features"];
    const json &top_placed = placed["models"][at.top]["features"];
    if (top.size() != top_before.size())
        return "the top assembly's features changed in number";
    for (size_t i = 0; i < top.size(); ++i) {
        const json mine = by_content(top[i], model["models"][at.layout]);
        const json theirs = by_content(top_placed[i], placed["models"][at.layout]);
        if (top_placed[i] == top_before[i]) {
            if (top[i] != top_before[i])
                return "component #" + std::to_string(i + 1) + " changed, not part of the batch";
            continue;
        }
        if (mine == theirs) {
            ++components.placed;
            continue;
        }
        if (top[i] != top_before[i])
            return "component #" + std::to_string(i + 1) + " neither as before nor as placed";
        // As before: with its new csys made or not.
        const std::string csys = theirs["constraints"][0]["assembly_csys"]["csys"];
        bool has_csys = std::find(made.begin(), made.end(), json::parse(csys)) != made.end();
        ++(has_csys ? components.csys_only : components.before);
    }
    return "";
}

// The batch's accounts in a transcript where every message was shown: every component it asked
// about or could not read is in its summary, placed or failed; the lines of those it could not
// read come before the question, and each component that failed after it has one line naming it;
// a batch that found none packaged but could not read some says how many. Returns what is wrong,
// or "".
std::string batch_accounts(const std::string &transcript)
{
    static const std::string component = R"(構成部品(.*\(#\d+\)|#\d+))";
    static const std::regex question(R"(^message: パッケージ状態の構成部品(\d+)個を配置します)");
    static const std::regex unreadable("^message: " + component +
                                       R"(を読み取れません\(状態-?\d+\)\.$)");
    static const std::regex named_failure(
        "^message: (" + component + R"(に.*が見つかりません|)" + component +
        R"(の新座標系を作成できません\(状態-?\d+\)|パッケージ)" + component +
        R"(を座標.*へ配置失敗しました)\.$)");
    static const std::regex summary(
        R"(^message: (\d+)個の構成部品を配置しました\(失敗(\d+)個\)\.$)");
    static const std::regex none_but_unread(
        R"(^message: 読み取れなかった構成部品(\d+)個のほかにパッケージ状態の構成部品はありません\.$)");
    std::istringstream lines(transcript);
    std::string line;
    std::smatch m;
    long asked = -1, unread = 0, named = 0, accounted = -1, failed = -1, told_unread = -1;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, question))
            asked = std::stol(m[1]);
        else if (std::regex_match(line, m, unreadable) && asked < 0)
            ++unread;
        else if (asked >= 0 && (std::regex_match(line, m, unreadable) ||
                                std::regex_match(line, m, named_failure)))
            ++named;
        else if (std::regex_match(line, m, summary)) {
            accounted = std::stol(m[1]) + std::stol(m[2]);
            failed = std::stol(m[2]);
        } else if (std::regex_match(line, m, none_but_unread))
            told_unread = std::stol(m[1]);
    }
    if (accounted >= 0 && accounted != asked + unread)
        return "the summary counts " + std::to_string(accounted) + " components, the question " +
               std::to_string(asked) + " and " + std::to_string(unread) + " unread";
    if (failed >= 0 && failed - unread != named)
        return "the summary counts " + std::to_string(failed - unread) +
               " failed after the question, " + std::to_string(named) + " lines name one";
    if (told_unread >= 0 && told_unread != unread)
        return "the batch says " + std::to_string(told_unread) + " could not be read, " +
               std::to_string(unread) + " lines name one";
    if (asked < 0 && unread > 0 && told_unread < 0)
        return std::to_string(unread) + " could not be read and the batch does not say so";
    return "";
}

struct Coverage {
    std::map<std::string, std::set<long long>> reached, failed;
    void add(const std::vector<Call> &calls)
    {
        for (const Call &call : calls) {
            reached[call.name].insert(call.site);
            if (call.failed)
                failed[call.name].insert(call.site);
        }
    }
};

// What a session's sweep leaves for the call-site test: how many faulted runs, its line of the
// report, and every call site reached (one a line: name, site, 1 when the sweep failed it).
struct Record {
    long runs = 0;
    std::string report;
    Coverage coverage;

    void write(std::ostream &out) const
    {
        out << runs << '\n' << report << '\n';
        for (const auto &[name, sites] : coverage.reached)
            for (long long site : sites) {
                auto failed = coverage.failed.find(name);
                out << name << ' ' << site << ' '
                    << (failed != coverage.failed.end() && failed->second.count(site)) << '\n';
            }
    }
    // Adds a record read from in; false when it is not one.
    bool read(std::istream &in)
    {
        long more = -1;
        std::string line;
        if (!(in >> more) || more < 0 || !std::getline(in >> std::ws, line))
            return false;
        runs += more;
        report += line + '\n';
        std::string name;
        long long site;
        int was_failed;
        while (in >> name >> site >> was_failed) {
            coverage.reached[name].insert(site);
            if (was_failed)
                coverage.failed[name].insert(site);
        }
        return in.eof();
    }
};

// The name a session's test carries: its folder's last part.
std::string session_name(const SweepCase &c)
{
    return fs::path(c.folder).filename().string();
}

// Where a session's test leaves the call sites it reached, for the call-site test: a folder
// beside the tests (each build its own).
fs::path record_of(const SweepCase &c)
{
    return fs::current_path() / "fault_sweep" / (session_name(c) + ".sites");
}

// A run the sweep forked (hostsim --fault-sweep), as run_hostsim tells a run, from its files in
// the sweep's folder.
RunResult forked_run(const fs::path &folder, const std::string &name)
{
    RunResult run;
    std::istringstream end(read_text((folder / name / "status").string()));
    std::string how;
    end >> how >> run.status;
    run.exited = how == "exit";
    run.out = read_text((folder / name / "out").string());
    run.err = read_text((folder / name / "err").string());
    return run;
}

std::string describe(const json &model)
{
    std::string text = model.dump();
    return text.size() > 1500 ? text.substr(0, 1500) + "..." : text;
}

}   // namespace

class FaultSweep : public testing::TestWithParam<SweepCase> {};

// hostsim with the sweep's own add-in, whose code is unoptimised: each call written in its
// sources is a call site of its own.
RunResult run_swept(std::vector<std::string> args, const std::string &work)
{
    args.insert(args.begin(), {"--addin", SWEEP_REGISTRY});
    return run_hostsim(args, work);
}

TEST_P(FaultSweep, EveryCallFailedInTurnLeavesTheHostWhole)
{
    const SweepCase &c = GetParam();
    fs::remove(record_of(c));
    // A folder of this run's own.
    fs::path work = fs::path(testing::TempDir()) / ("fault_sweep." + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string saved = (work / "saved.json").string(), log = (work / "calls.txt").string();
    Coverage coverage;
    const fs::path folder = fs::path(SOURCE_DIR) / c.folder;
    const std::vector<std::string> session = {"--scene",  (folder / "scene.json").string(),
                                              "--script", (folder / "script.txt").string(),
                                              "--strict", "--save",
                                              saved,      "--call-log",
                                              log};

    // The model before the session: loaded, the add-in started and unloaded, saved.
    RunResult run = run_swept(
        {"--scene", (folder / "scene.json").string(), "--script", "/dev/null", "--save", saved},
        work.string());
    ASSERT_TRUE(run.exited && run.status == 0) << run.err;
    const json before = json::parse(read_text(saved));

    run = run_swept(session, work.string());
    ASSERT_TRUE(run.exited && run.status == 0) << run.err;
    const json placed = json::parse(read_text(saved));
    const json csys_only = with_new_layout_csys(before, placed);
    const std::vector<Call> clean = read_call_log(log);
    coverage.add(clean);
    const long n = numbered_calls(clean);
    ASSERT_GT(n, 0);

    // Every faulted run forked from one run of the session just before the call it fails
    // (hostsim --fault-sweep), rather than played again from the start.
    const fs::path forks = work / "sweep";
    fs::create_directories(forks);
    std::vector<std::string> sweep_args(session.begin(), session.end() - 4);
    sweep_args.insert(sweep_args.end(), {"--fault-sweep", forks.string()});
    if (c.stop_statuses)
        sweep_args.insert(sweep_args.end(), {"--sweep-statuses", "-3,-5,-7"});
    RunResult sweep = run_swept(sweep_args, work.string());
    ASSERT_TRUE(sweep.exited && sweep.status == 0)
        << sweep.err << read_text((forks / "clean" / "err").string());
    // Its own run, without a fault, is the clean run's, byte for byte.
    EXPECT_EQ(read_text((forks / "clean" / "out").string()), run.out);
    EXPECT_EQ(read_text((forks / "clean" / "err").string()), run.err);
    EXPECT_EQ(read_text((forks / "clean" / "saved.json").string()), read_text(saved));
    EXPECT_EQ(read_text((forks / "clean" / "calls").string()), read_text(log));

    Outcomes outcomes, components;
    std::vector<Plan> plans = {{"--fail-call", ""}, {"--fail-from", ""}};
    if (c.stop_statuses)
        plans.insert(plans.end(),
                     {{"--fail-call", ":-3"}, {"--fail-call", ":-5"}, {"--fail-call", ":-7"}});
    long runs = 0;
    for (const Plan &plan : plans)
        for (long k = 1; k <= n; ++k) {
            std::string failing = clean[0].name;
            for (const Call &call : clean)
                if (call.number == k)
                    failing = call.name;
            std::string fault = std::to_string(k) + plan.status;
            std::string where = std::string(plan.mode) + " " + fault + " (" + failing + ")";
            const std::string name = std::string(plan.mode + 2) + "." + fault;
            ASSERT_TRUE(file_exists((forks / name / "status").string()))
                << where << ": the sweep did not fork this run\n"
                << read_text((forks / "clean" / "err").string());
            run = forked_run(forks, name);
            const std::string saved = (forks / name / "saved.json").string(),
                              log = (forks / name / "calls").string();
            ++runs;

            // The first, middle and last call's runs also played afresh: the forked run is
            // that run, byte for byte.
            if (k == 1 || k == (n + 1) / 2 || k == n) {
                const std::string fresh_saved = (work / "fresh.json").string(),
                                  fresh_log = (work / "fresh.calls").string();
                std::vector<std::string> args = {
                    "--scene",  (folder / "scene.json").string(), "--script",
                    (folder / "script.txt").string(),           "--strict", "--save",
                    fresh_saved, "--call-log",                  fresh_log, plan.mode, fault};
                std::remove(fresh_saved.c_str());
                RunResult fresh = run_swept(args, work.string());
                EXPECT_EQ(run.exited, fresh.exited) << where;
                EXPECT_EQ(run.status, fresh.status) << where;
                EXPECT_EQ(run.out, fresh.out) << where << ": the transcript differs";
                EXPECT_EQ(run.err, fresh.err) << where << ": standard error differs";
                EXPECT_EQ(read_text(saved), read_text(fresh_saved))
                    << where << ": the saved models differ";
                EXPECT_EQ(read_text(log), read_text(fresh_log))
                    << where << ": the call log differs";
            }

            std::vector<Call> calls = read_call_log(log);
            coverage.add(calls);
            bool fired = false;
            for (const Call &call : calls)
                fired = fired || (call.number == k && call.failed && call.name == failing);
            EXPECT_TRUE(fired) << where << ": the planned call did not fail";

            ASSERT_TRUE(file_exists(saved)) << where;
            json model = json::parse(read_text(saved));
            if (c.batch) {
                std::string wrong = batch_outcome(model, before, placed, components);
                bool all_shown = std::none_of(calls.begin(), calls.end(), [](const Call &call) {
                    return call.failed && call.name == "ProMessageDisplay";
                });
                if (wrong.empty() && all_shown)
                    wrong = batch_accounts(run.out);
                ++(model == before   ? outcomes.before
                   : model == placed ? outcomes.placed
                                     : outcomes.csys_only);
                if (!wrong.empty())
                    ADD_FAILURE() << where << ": " << wrong << "\n"
                                  << describe(model) << "\ntranscript:\n"
                                  << run.out;
            } else if (model == before)
                ++outcomes.before;
            else if (model == placed)
                ++outcomes.placed;
            else if (model == csys_only)
                ++outcomes.csys_only;
            else
                ADD_FAILURE() << where << ": a fourth state of the model\n"
                              << describe(model) << "\ntranscript:\n"
                              << run.out;
        }
    fs::remove_all(work);

    Record record;
    record.runs = runs;
    record.report = std::string(c.folder) + ": " + std::to_string(n) + " calls, " +
                    std::to_string(runs) + " runs ending " + std::to_string(outcomes.before) +
                    " as before, " + std::to_string(outcomes.csys_only) +
                    (c.batch ? " in between, " : " with the new csys only, ") +
                    std::to_string(outcomes.placed) + " placed";
    if (c.batch)
        record.report += "; its components ending " + std::to_string(components.before) +
                         " as before, " + std::to_string(components.csys_only) +
                         " with their new csys only, " + std::to_string(components.placed) +
                         " placed";
    record.coverage = coverage;
    std::cout << record.report << "\n";
    RecordProperty("faulted_runs", int(runs));
    // The record only for a session swept without a failure: the call-site test counts on it.
    if (HasFailure())
        return;
    fs::create_directories(record_of(c).parent_path());
    std::ofstream out(record_of(c));
    record.write(out);
}

INSTANTIATE_TEST_SUITE_P(Session, FaultSweep, testing::ValuesIn(sweep_cases),
                         [](const testing::TestParamInfo<SweepCase> &info) {
                             return session_name(info.param);
                         });

// Every call site of the add-in's sources: failed at least once by the sweep, or for the
// releases (never failed) reached at least once. Call sites are told apart by their return
// address in the add-in, so each written call counts once in the sweep's unoptimised add-in.
// Reads the records the session tests left (ctest runs them first: they set up its fixture),
// each newer than the add-in it swept.
// A sweep that cannot go on: a run's folder is taken by a file, so the forked run cannot make
// its transcript there and the sweep cannot record how it ended. The forked run tells why and
// ends at once, writing nothing into the sweep's own transcript; the sweep forks no more, ends
// the acts with why, and hostsim ends with status 2, saving nothing.
TEST(FaultSweepFailure, ARunWhoseFilesCannotBeMadeEndsTheSweepTold)
{
    const fs::path work = fresh_folder(testing::TempDir(), "fault_sweep_failure");
    const fs::path forks = work / "sweep", taken = forks / "fail-call.1";
    fs::create_directories(forks);
    std::ofstream(taken) << "not a folder";
    const fs::path folder = fs::path(SOURCE_DIR) / "tests/sessions/place_rotated";
    RunResult sweep = run_swept({"--scene", (folder / "scene.json").string(), "--script",
                                 (folder / "script.txt").string(), "--fault-sweep",
                                 forks.string()},
                                work.string());
    EXPECT_TRUE(sweep.exited);
    EXPECT_EQ(sweep.status, 2);
    const std::string err = read_text((forks / "clean" / "err").string());
    const std::string run_told =
        "hostsim: --fault-sweep: " + (taken / "out").string() + ": Not a directory\n";
    const std::string sweep_told =
        "hostsim: --fault-sweep: " + (taken / "status").string() + ": Not a directory\n";
    EXPECT_NE(err.find(run_told), std::string::npos) << err;
    ASSERT_GE(err.size(), sweep_told.size()) << err;
    EXPECT_EQ(err.substr(err.size() - sweep_told.size()), sweep_told) << "told last";
    EXPECT_FALSE(fs::exists(forks / "fail-from.1")) << "no run forked after the failure";
    EXPECT_FALSE(fs::exists(forks / "fail-call.2"));
    EXPECT_FALSE(fs::exists(forks / "clean" / "saved.json"));
    fs::remove_all(work);
}

TEST(FaultSweepCoverage, EveryCallSiteOfTheAddinIsReached)
{
    Record all;   // its report also left in fault_sweep_report.txt beside the test
    for (const SweepCase &c : sweep_cases) {
        const fs::path record = record_of(c);
        ASSERT_TRUE(fs::exists(record))
            << session_name(c) << ": no record of its sweep in " << record.parent_path()
            << " (run the session tests first: ctest -L sweep)";
        ASSERT_GE(fs::last_write_time(record), fs::last_write_time(SWEEP_LIBRARY))
            << session_name(c) << ": its record is older than the add-in (run ctest -L sweep)";
        std::ifstream in(record);
        ASSERT_TRUE(all.read(in)) << record << " is not a record of a sweep";
    }
    Coverage &coverage = all.coverage;

    const std::map<std::string, int> sources = call_sites_in_sources();
    ASSERT_FALSE(sources.empty());
    const std::set<std::string> releases = {"ProElementFree", "ProElempathFree", "ProSelectionFree",
                                            "ProValueFree"};
    int sites = 0;
    for (const auto &[name, count] : sources) {
        const auto &seen = releases.count(name) ? coverage.reached[name] : coverage.failed[name];
        EXPECT_EQ(int(seen.size()), count)
            << name << ": " << count << " call sites in the add-in, " << seen.size()
            << (releases.count(name) ? " reached" : " failed") << " by the sweep";
        sites += count;
    }
    for (const auto &[name, seen] : coverage.reached)
        EXPECT_TRUE(sources.count(name)) << name << " is called but not found in the sources";
    all.report += std::to_string(all.runs) + " faulted runs over " +
                  std::to_string(std::size(sweep_cases)) + " sessions; " + std::to_string(sites) +
                  " call sites of " + std::to_string(sources.size()) + " host functions\n";
    std::cout << all.report;
    std::ofstream("fault_sweep_report.txt") << all.report;
}
