// The scene of a STEP assembly (scene_build.h). Models are listed as the scene's readers expect
// them: the layout part, then every product after the products it holds, the top last.
#include "scene_build.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "scene.h"
#include "scene_names.h"
#include "step_structure.h"   // quoted_name

using nlohmann::ordered_json;

namespace {

ordered_json position_json(const Transform &t)
{
    return {{"origin", t.origin()}, {"x_axis", t.axis(0)}, {"y_axis", t.axis(1)}};
}

ordered_json csys_json(const std::string &name)
{
    return {{"type", "csys"}, {"name", name}};
}

ordered_json component_json(const std::string &model, const StepOccurrence &occ)
{
    ordered_json j = {{"type", "component"}};
    std::string name = valid_name(occ.name);
    if (!name.empty())
        j["name"] = name;
    j["model"] = model;
    j["position"] = position_json(occ.position);
    return j;
}

// The layout part as a designer keeps it: constrained where it is, its coordinate system to the
// top assembly's own, so that no pick list offers it as a packaged component to place.
ordered_json layout_json(const ImportNames &names)
{
    ordered_json to_top = {
        {"type", "csys"},
        {"component_csys", names.csys},
        {"assembly_csys", {{"path", ordered_json::array()}, {"csys", names.csys}}}};
    return {{"type", "component"},
            {"model", upper_ascii(names.layout)},
            {"constraints", ordered_json::array({to_top})}};
}

ordered_json model_json(const std::string &name, bool assembly, const StepProduct *box,
                        const std::string &csys)
{
    ordered_json j = {{"name", name}, {"type", assembly ? "assembly" : "part"}};
    if (box && box->has_box)
        j["box"] = {{"min", box->box_min}, {"max", box->box_max}};
    j["features"] = ordered_json::array({csys_json(csys)});
    return j;
}

// The scene of everything but the parts' meshes (load_assembly).
ordered_json scene_of(const StepAssembly &step, const ImportNames &names,
                      std::vector<std::string> &notes, bool &own_top)
{
    ModelNames taken;
    taken.reserve(names.layout);
    std::vector<std::string> model(step.products.size());
    for (std::size_t i = 0; i < step.products.size(); ++i) {
        const std::string &given = step.products[i].name;
        model[i] = taken.claim(given, "UNNAMED");
        if (model[i] != upper_ascii(given))
            notes.push_back("product " + quoted_name(given) + " is named " + model[i]);
    }
    // The top: the one root assembly where it sits at the file's origin, else a new assembly.
    own_top = step.roots.size() != 1 || step.products[step.roots[0].product].occurrences.empty() ||
              step.roots[0].position != Transform{};
    std::size_t top = own_top ? step.products.size() : step.roots[0].product;
    std::string top_name = own_top ? taken.claim(names.top, "TOP") : model[top];

    ordered_json models = ordered_json::array();
    models.push_back(model_json(upper_ascii(names.layout), false, nullptr, names.csys));
    for (std::size_t i = 0; i < step.products.size(); ++i) {
        const StepProduct &p = step.products[i];
        ordered_json j = model_json(model[i], !p.occurrences.empty(), &p, names.csys);
        if (i == top)
            j["features"].push_back(layout_json(names));
        for (const StepOccurrence &occ : p.occurrences)
            j["features"].push_back(component_json(model[occ.product], occ));
        models.push_back(std::move(j));
    }
    if (own_top) {
        StepProduct box;
        box.has_box = placed_box(step, step.roots, box.box_min, box.box_max);
        ordered_json j = model_json(top_name, true, &box, names.csys);
        j["features"].push_back(layout_json(names));
        for (const StepOccurrence &occ : step.roots)
            j["features"].push_back(component_json(model[occ.product], occ));
        models.push_back(std::move(j));
    }
    return {{"current", top_name}, {"models", std::move(models)}};
}

}   // namespace

bool load_assembly(StepAssembly &step, const ImportNames &names, const std::string &file_name,
                   ModelState &models, std::vector<std::string> &notes, bool &own_top,
                   std::string &error)
{
    if (!load_scene_text(models, scene_of(step, names, notes, own_top).dump(), file_name, error))
        return false;
    for (std::size_t i = 0; i < step.products.size(); ++i)   // product i is model i + 1
        if (step.products[i].has_box)
            models.models[i + 1].shape = std::exchange(step.products[i].shape, std::nullopt);
    return true;
}
