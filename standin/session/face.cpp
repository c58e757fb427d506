// What the runner reaches through standin.h and that is no other area's: the session's
// settings, the fault plan's and the call log's ends, the session's scene, the top of the acts,
// and what the page needs: the changes since the load, the layout part.
#include "session.h"
#include "look.h"
#include "nearest.h"

#include <cstdio>

namespace {

std::vector<Model> loaded;   // the models as loaded, when the runner asked to keep them

}   // namespace

void begin_session(const SessionOptions &options)
{
    Session &host = session();
    host.text_dir = options.text_dir;
    host.strict = options.strict;
    host.interactive = options.interactive;
    host.saves_at_end = options.saves_at_end;
}

bool session_interactive()
{
    return session().interactive;
}

void plan_fault(long first, int status, bool onwards)
{
    FaultPlan &plan = session().faults;
    plan.first = first;
    plan.status = status;
    plan.onwards = onwards;
}

void fork_before_calls(FaultFork fork)
{
    session().faults.fork = fork;
}

void keep_call_log(bool keep)
{
    session().faults.logging = keep;
}

void set_call_anchor(const void *anchor)
{
    session().faults.anchor = anchor;
}

const std::vector<CallRecord> &call_log()
{
    return session().faults.log;
}

long toolkit_calls()
{
    return session().faults.calls;
}

Status load_scene(const std::string &path)
{
    return load_scene(session().models, path);
}

Status load_scene_text(const std::string &json, const std::string &file_name)
{
    return load_scene_text(session().models, json, file_name);
}

Status save_scene(const std::string &path)
{
    Status saved = save_scene(session().models, path);
    session().unsaved = session().unsaved && !saved.is_ok();
    return saved;
}

bool models_unsaved()
{
    return session().unsaved;
}

bool write_scene(std::FILE *out)
{
    return write_scene(session().models, out);
}

std::string scene_text()
{
    return scene_text(session().models);
}

bool make_current(const std::string &model_name, std::string &error)
{
    ModelState &models = session().models;
    long it = models.model_index(model_name);
    if (it < 0) {
        std::vector<std::string> names;
        for (const Model &m : models.models)
            names.push_back(m.name);
        error = "no model " + model_name + " in session" + did_you_mean(model_name, names);
        return false;
    }
    models.current = it;
    return true;
}

const ModelState &session_models()
{
    return session().models;
}

namespace {

// `menubar MENU BUTTON`, `current MODEL`: acts at the top, which never end its wait.
bool menubar(const Act &act, void *)
{
    run_menubar_act(act);
    return false;
}

bool current(const Act &act, void *)
{
    std::string error;
    const ModelState &models = session().models;
    if (!make_current(act.text, error))
        refuse_act(act, error);
    else if (session().interactive)
        std::fprintf(stderr, "current model: %s\n", models.models[models.current].name.c_str());
    return false;
}

const ActTable
    top_acts(Waiting::Command, "a menubar command (menubar MENU BUTTON, current MODEL)", nullptr,
             nullptr,
             {{"menubar", "menubar MENU BUTTON", "a menubar button", complete_menubar, menubar},
              {"current", "current MODEL", "make another model current", complete_model, current}});

}   // namespace

void play_acts()
{
    wait_for(top_acts, nullptr, "");
    if (acts_status().is_ok())   // acts that failed end the session where they failed
        close_open_menus();
}

void set_write_acts(WriteAct save, WriteAct view)
{
    session().writers = {save, view};
}

bool objects_leaked()
{
    return session().ui.leaked;
}

void remember_loaded_models()
{
    loaded = session().models.models;
}

OccurrenceChange change_since_load(const Model &top, const Occurrence &o)
{
    return occurrence_change(session().models, loaded, top, o);
}

bool created_since_load(const Model &model, int id)
{
    return created_since(loaded, static_cast<std::size_t>(&model - session().models.models.data()),
                         id);
}

// The names a loaded scene gives the layout part and its base csys: the add-in's defaults.
const char *const layout_part_name = "LAYOUT";
const char *const layout_csys_name = "CS0";

LayoutPart layout_part(const std::vector<Occurrence> &occurrences)
{
    const std::vector<Model> &models = session().models.models;
    LayoutPart layout;
    for (const Model &m : models)
        for (const Feature &f : m.features)
            if (f.kind == FeatureKind::Csys && f.offset() && created_since_load(m, f.id)) {
                layout.model = static_cast<long>(&m - models.data());
                layout.base = f.from();
                return layout;
            }
    for (const Occurrence &o : occurrences)
        if (o.depth == 1 && !o.suppressed && o.model->name == layout_part_name) {
            layout.model = static_cast<long>(o.feature->model());
            for (const Feature &f : o.model->features)
                if (f.kind == FeatureKind::Csys && upper_ascii(f.name()) == layout_csys_name) {
                    layout.base = f.id;
                    break;
                }
            break;
        }
    return layout;
}
