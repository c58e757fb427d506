// hostsim-import: a STEP assembly to a scene hostsim runs. The scene goes through the
// stand-in's own loader (which checks it) and saver (the safe writer), so it is exactly what a
// save writes.
#include <CLI/CLI.hpp>
#include <Standard_Version.hxx>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "output.h"
#include "scene.h"
#include "scene_build.h"
#include "scene_names.h"

extern const char project_version[];   // written by the build (cmake/project_version.cmake)

namespace {

int fail(const std::string &why)
{
    std::fprintf(stderr, "hostsim-import: %s\n", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string input, output;
    ImportNames names;
    CLI::App app("hostsim-import: a STEP assembly (AP203, AP214, AP242) as a scene for hostsim");
    app.add_option("FILE", input, "the STEP file")->required();
    app.add_option("-o,--output", output, "the scene to write (JSON)")->required();
    app.add_option("--layout", names.layout, "the layout part added to the top assembly")
        ->capture_default_str();
    app.add_option("--csys", names.csys, "the coordinate system every model gets")
        ->capture_default_str();
    app.set_version_flag("--version",
                         std::string("hostsim-import ") + project_version +
                             "; built with OpenCASCADE " OCC_VERSION_COMPLETE ", CLI11 " CLI11_VERSION
                             ", nlohmann_json " + std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + "." +
                             std::to_string(NLOHMANN_JSON_VERSION_MINOR) + "." +
                             std::to_string(NLOHMANN_JSON_VERSION_PATCH),
                         "the version, its commit and the libraries built in");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success &e) {   // --help, --version
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        app.exit(e);
        return 2;
    }
    for (const std::string *name : {&names.layout, &names.csys})
        if (name->empty() || valid_name(*name) != *name)
            return fail("\"" + *name + "\" is not a name a scene can hold (1 to 31 bytes in "
                        "EUC-JP, no control characters, not starting with #)");
    names.top = std::filesystem::path(input).stem().string();
    std::string error;
    if (!check_output(output, error))   // before the reading, which may take a while
        return fail(error);

    StepAssembly step;
    if (!read_step(input, step, error))
        return fail(error);
    std::vector<std::string> notes;
    std::string scene = scene_of(step, names, notes).dump();
    for (const std::string &note : notes)
        std::fprintf(stderr, "hostsim-import: %s\n", note.c_str());
    ModelState models;
    if (!load_scene_text(models, scene, input, error) || !save_scene(models, output, error))
        return fail(error);
    return 0;
}
