// The scene of a STEP assembly (scene_build.h), built as models through the model builder, which
// keeps their indexes, hands out their handles and resolves them as a load does. Models are
// listed as a scene lists them: the layout part, then every product after the products it
// holds, the top last.
#include "scene_build.h"

#include <utility>

#include "builder.h"
#include "scene_names.h"
#include "step_structure.h"   // quoted_name

namespace {

const int own_csys_id = 1;   // the one csys every model gets, its first feature

// Builds the scene of the assembly: each step that can be refused is a Status.
struct SceneBuild {
    SceneBuild(StepAssembly &s, const ImportNames &n, ModelState &m)
        : step(s), names(n), models(m), build(m)
    {
    }

    StepAssembly &step;
    const ImportNames &names;
    ModelState &models;
    ModelBuilder build;
    std::vector<std::string> model_names;   // of each product

    // A model with the one csys every model gets; its index.
    std::size_t add_model(const std::string &name, bool assembly)
    {
        std::size_t m = build.add_model();
        models.models[m].name = name;
        models.models[m].type = assembly ? PRO_ASSEMBLY : PRO_PART;
        build.add_csys(m, names.csys, Transform{});
        return m;
    }

    // The components of an assembly: the layout part first in the top one, then each
    // occurrence packaged where it sits. Product i is model i + 1.
    void add_components(std::size_t m, bool top, const std::vector<StepOccurrence> &occurrences)
    {
        if (top) {
            // The layout part as a designer keeps it: constrained where it is, its csys to the
            // top assembly's own, so that no pick list offers it as a packaged component.
            build.add_component(m, 0, "", Transform{});
            build.add_constraint(m, models.models[m].features.size() - 1,
                                 Constraint{own_csys_id, CsysRef{{}, own_csys_id}});
        }
        for (const StepOccurrence &occ : occurrences)
            build.add_component(m, occ.product + 1, valid_name(occ.name), occ.position);
    }

    // A product's model, its box and its mesh, which moves in from the product.
    Status add_product(std::size_t i, bool top)
    {
        StepProduct &p = step.products[i];
        std::size_t m = add_model(model_names[i], !p.occurrences.empty());
        if (p.has_box) {
            Status boxed = build.set_box(m, p.box_min, p.box_max);
            if (!boxed.is_ok())
                return boxed;
            models.models[m].shape = std::exchange(p.shape, std::nullopt);
        }
        if (p.colours && !models.models[m].shape)   // the runs go with a shape left out
            p.colours->runs.clear();
        if (p.colours && (p.colours->has_model || !p.colours->runs.empty())) {
            Status coloured = build.set_colours(m, std::move(*p.colours));
            if (!coloured.is_ok())
                return coloured;
        }
        add_components(m, top, p.occurrences);
        return Status::ok();
    }

    // A new top assembly holding the file's roots.
    Status add_own_top(const std::string &name)
    {
        std::size_t m = add_model(name, true);
        Vec3 min{}, max{};
        if (placed_box(step, step.roots, min, max)) {
            Status boxed = build.set_box(m, min, max);
            if (!boxed.is_ok())
                return boxed;
        }
        add_components(m, true, step.roots);
        return Status::ok();
    }
};

}   // namespace

Status load_assembly(StepAssembly &step, const ImportNames &names, const std::string &file_name,
                     ModelState &models, std::vector<std::string> &notes, bool &own_top)
{
    ModelState built;
    SceneBuild scene(step, names, built);
    ModelNames taken;
    taken.reserve(names.layout);
    for (const StepProduct &p : step.products) {
        scene.model_names.push_back(taken.claim(p.name, "UNNAMED"));
        if (scene.model_names.back() != upper_ascii(p.name))
            notes.push_back("product " + quoted_name(p.name) + " is named " +
                            scene.model_names.back());
    }
    // The top: the one root assembly where it sits at the file's origin, else a new assembly.
    own_top = step.roots.size() != 1 || step.products[step.roots[0].product].occurrences.empty() ||
              step.roots[0].position != Transform{};
    std::size_t top = own_top ? step.products.size() : step.roots[0].product;
    std::string top_name = own_top ? taken.claim(names.top, "TOP") : scene.model_names[top];

    scene.add_model(upper_ascii(names.layout), false);
    Status status;
    for (std::size_t i = 0; i < step.products.size() && status.is_ok(); ++i)
        status = scene.add_product(i, i == top);
    if (status.is_ok() && own_top)
        status = scene.add_own_top(top_name);
    if (status.is_ok())
        status = scene.build.complete();
    if (!status.is_ok())
        return Status::error(file_name + ": " + status.message());
    built.current = static_cast<long>(top + 1);
    models = std::move(built);
    return Status::ok();
}
