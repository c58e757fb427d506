// Any bytes as a session script, played against the add-in over a small assembly as hostsim
// plays it: the host survives whatever the acts are, the add-in leaves no host object alive,
// every menu is closed at the end, and the model it leaves saves and loads back.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell.h"
#include "fuzz_support.h"

namespace {

const char *const scene = R"({ "current": "TOP", "models": [
  { "name": "LAYOUT", "type": "part", "features": [ { "type": "csys", "name": "CS0" } ] },
  { "name": "BRACKET", "type": "part", "features": [ { "type": "csys", "name": "CS0" },
                                                     { "type": "other", "name": "EXTRUDE1" } ] },
  { "name": "BOLT", "type": "part", "features": [ { "type": "csys", "name": "CS0" } ] },
  { "name": "SUB", "type": "assembly", "features": [ { "type": "csys", "name": "CS0" },
                                                     { "type": "component", "model": "BOLT" } ] },
  { "name": "TOP", "type": "assembly", "features": [
    { "type": "csys", "name": "ASM_CS" },
    { "type": "component", "model": "LAYOUT" },
    { "type": "component", "model": "BRACKET",
      "position": { "origin": [120.5, -40, 15], "x_axis": [0, 1, 0], "y_axis": [-1, 0, 0] } },
    { "type": "component", "model": "SUB", "position": { "origin": [1, 2, 3], "x_axis": [1, 0, 0], "y_axis": [0, 1, 0] } },
    { "type": "component", "model": "BRACKET", "status": "suppressed" },
    { "type": "component", "model": "BOLT", "constraints": [ { "type": "csys",
      "component_csys": "CS0", "assembly_csys": { "path": [], "csys": "ASM_CS" } } ] } ] } ] })";

[[noreturn]] void fault(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quiet_transcript();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    fresh_session(scene);
    ActsFrom acts(std::string(reinterpret_cast<const char *>(data), size));
    wchar_t error_text[80] = L"";
    if (app_start(0, nullptr, "fuzz", "1", error_text) != 0)
        fault("the add-in's start-up failed");
    play_acts();
    app_stop();

    if (session().ui.leaked || report_alive_objects() != 0)
        fault("host objects left alive after an act");
    if (!session().ui.open.empty())
        fault("a menu left open");
    std::string saved = scene_text();
    if (Status again = load_scene_text(saved, "saved.json"); !again.is_ok())
        fault(("the model left does not load back: " + again.message()).c_str());
    return 0;
}
