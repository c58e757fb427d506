// The acts that fit whenever an act is read: looking without changing anything (help, picks,
// models, tree and where on standard error), and save and view, which the runner carries out.
#include "look.h"
#include "session.h"
#include "occurrences.h"
#include "platform.h"

#include <cstdio>
#include <cstdint>
#include <iterator>

namespace {

void say(const std::string &line)
{
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
}

const Model *current_model()
{
    const ModelState &models = session().models;
    return models.current < 0 ? nullptr : &models.models[models.current];
}

const char *type_name(const Model &model)
{
    return model.type == PRO_ASSEMBLY ? "assembly" : "part";
}

// A number as short as it can be written: at most four decimals, no trailing zeros.
std::string short_number(double v)
{
    std::string text = format_number(v, 4);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

std::string triple(const Vec3 &v)
{
    return "(" + short_number(v[0]) + ", " + short_number(v[1]) + ", " + short_number(v[2]) + ")";
}

// Where a position is, as origin and the add-in's turns.
std::string at(const Transform &position)
{
    return "at " + triple(position.origin()) + " turns " + triple(turns_and_moves(position).turns);
}

// "1 component", "3 components".
std::string components_text(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " component" : " components");
}

std::size_t components_in(const Model &model)
{
    std::size_t n = 0;
    for (const Feature &f : model.features)
        n += f.kind == FeatureKind::Component;
    return n;
}

// "packaged", "suppressed" or "constrained (CS0 to LAYOUT/CS1)": a component of owner, and
// what a constrained one is tied to.
std::string component_state(const Model &owner, const Feature &f)
{
    if (f.suppressed)
        return "suppressed";
    if (f.constraints().empty())
        return "packaged";
    std::string to;
    for (const Constraint &c : f.constraints())
        to += (to.empty() ? "" : ", ") + constraint_text(session().models, owner, f, c);
    return "constrained (" + to + ")";
}

// The pick list again, at the terminal only: asking the add-in's filter makes toolkit calls a
// script's fault plan would count.
void picks(const std::string &which)
{
    const ActTable *waiting = session().script.waiting;
    if (which != "" && which != "all")
        say("picks lists what the add-in takes; picks all lists every component");
    else if (!waiting || waiting->when != Waiting::Pick || !current_model())
        say("no pick is asked for");
    else if (!session().interactive)
        say("picks lists a pick's components at the terminal only");
    else
        show_pick_list(*current_model(), pick_filters(), which == "all");
}

void help()
{
    const ActTable *waiting = session().script.waiting;
    Waiting what = waiting ? waiting->when : Waiting::Command;
    if (waiting)
        say(std::string("the host is waiting for ") + waiting->asked);
    if (what == Waiting::Command) {
        const Model *current = current_model();
        say("  current model: " + (current ? current->name : std::string("none")) +
            "; menubar buttons: " + menubar_buttons());
    } else if (what == Waiting::Menu) {
        say("  buttons: " + numbered_buttons());
    }
    say("acts:");
    std::fputs(act_lines(true).c_str(), stderr);
    say("(* fits now; help, picks, models, tree and where only look and change nothing; they, "
        "save and view fit at any time)");
    if (!session().interactive)
        return;
    say("At a menu, a pick or a line input a line that is no act answers it: a button's name or "
        "number, a path, the text (type TEXT answers with an act's name); Enter alone is the "
        "empty answer at a line input, and shows the buttons or the pick list again.");
    say("Tab completes, the arrows recall earlier acts; Ctrl-C cancels the line, a pick or a "
        "line input; quit leaves the menu (its button of that name), the pick or the line "
        "input; Ctrl-D, or quit at the top, ends the session (open menus are left, the add-in "
        "is unloaded; changed models not saved are asked for a file first).");
    if (what == Waiting::Pick)
        picks("");
}

void models()
{
    const Model *current = current_model();
    say("models in session" + (current ? " (current " + current->name + "):" : std::string(":")));
    for (const Model &m : session().models.models) {
        std::string line = "  " + m.name + "  " + type_name(m);
        std::size_t states[3] = {};   // packaged, constrained, suppressed
        for (const Feature &f : m.features)
            if (f.kind == FeatureKind::Component)
                ++states[f.suppressed ? 2 : f.constraints().empty() ? 0 : 1];
        if (m.type == PRO_ASSEMBLY)
            line += ", " + components_text(components_in(m)) + ": " + std::to_string(states[0]) +
                    " packaged, " + std::to_string(states[1]) + " constrained, " +
                    std::to_string(states[2]) + " suppressed";
        say(line);
    }
}

// A component's line of the tree: its model, state and position; a sub-assembly says how many
// components it has and how many occurrences inside it are counted, not shown.
std::string component_line(const Model &owner, const Occurrence &o)
{
    const Model &placed = *o.model;
    std::string line = "#" + std::to_string(o.feature->id) + " component " + placed.name +
                       (o.name.empty() ? "" : " named " + shown_input(o.name)) + "  " +
                       component_state(owner, *o.feature) + "  " + at(o.position);
    if (placed.type == PRO_ASSEMBLY)
        line += "  (assembly, " + components_text(components_in(placed)) +
                (o.inside > 0 ? ", \u2026 " + format_count(o.inside) + " more inside" : "") + ")";
    return line;
}

// A model's features in order, each component followed by what it holds, indented, as far as
// the pick list goes (the same bounds): past them occurrences are counted, not shown.
void tree(const std::string &name)
{
    const Model *model = name.empty() ? current_model() : find_model(name);
    if (!model) {
        say(name.empty() ? "no current model" : "no model " + shown_input(name) + " in session");
        return;
    }
    say(model->name + " (" + type_name(*model) + "), positions in its frame:");
    std::vector<Occurrence> walked;
    std::uint64_t left = walk_occurrences(session().models, *model, {},
                                          [&](const Occurrence &o) { walked.push_back(o); });
    std::size_t next = 0;
    bool cut = false;   // the walk stopped before this feature: features from here are counted
    std::vector<const Model *> owners = {model};   // the assembly at each depth, from 1
    for (const Feature &f : model->features) {
        if (f.kind == FeatureKind::Component) {
            cut = cut || next == walked.size() || walked[next].feature != &f;
            if (cut)
                continue;
            do {   // the component, then what it holds
                const Occurrence &o = walked[next];
                owners.resize(std::size_t(o.depth));
                say(std::string(2 * std::size_t(o.depth), ' ') + component_line(*owners.back(), o));
                owners.push_back(o.model);
            } while (++next < walked.size() && walked[next].depth > 1);
            continue;
        }
        if (cut) {
            left = left == too_many ? left : left + 1;
            continue;
        }
        std::string line = "  #" + std::to_string(f.id) + " ";
        if (f.kind == FeatureKind::Csys)
            line += "csys " + f.name() + (f.suppressed ? "  suppressed" : "  " + at(f.resolved()));
        else
            line += "other " + f.name() + (f.suppressed ? "  suppressed" : "");
        say(line);
    }
    if (left > 0)
        say("  \u2026 " + format_count(left) + " more");
}

std::string addin_format(const char *label, const Vec3 &v)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s=(%8.5f %8.5f %8.5f)", label, v[0], v[1], v[2]);
    return text;
}

void where(const std::string &path)
{
    const Model *top = current_model();
    ComponentAt c;
    std::string why = "no current model";
    if (!top || !find_component(*top, path, c, why)) {
        say(shown_input(why, 400));   // as an act refused says it
        return;
    }
    std::string name = occurrence_name(*c.feature, *c.model);
    say(shown_input(path) + ": " + c.model->name + " (" + type_name(*c.model) + ")" +
        (name.empty() ? "" : " named " + shown_input(name)) + ", " +
        component_state(*c.owner, *c.feature) +
        (c.suppressed && !c.feature->suppressed ? ", in a suppressed one" : "") + ", in " +
        top->name + "'s frame:");
    say("  origin " + triple(c.position.origin()));
    const char *axes[] = {"x axis ", "y axis ", "z axis "};
    for (int i = 0; i < 3; ++i)
        say("  " + std::string(axes[i]) + triple(c.position.axis(i)));
    TurnsAndMoves tm = turns_and_moves(c.position);
    say("  as the add-in reports it: " + addin_format("(Rx,Ry,Rz)", tm.turns) +
        (tm.near_z ? " (x axis along z: it shows no turns)" : ""));
    say("                            " + addin_format("( X, Y, Z)", tm.moves));
}

void complete_any_path(const std::string &text, Completion &c)
{
    complete_path(text, false, c);
}

// An act that writes what the runner offers (set_write_acts): told why when it cannot.
bool write_act(const Act &act, WriteAct writer)
{
    std::string error = act.verb + " is not offered by this runner";
    if (!writer || !writer(act.text, error))
        refuse_act(act, error);
    return false;
}

// The rows' runs: each reads its act's text alone, and none ends a wait.
bool run_help(const Act &, void *)
{
    help();
    return false;
}
bool run_picks(const Act &act, void *)
{
    picks(act.text);
    return false;
}
bool run_models(const Act &, void *)
{
    models();
    return false;
}
bool run_tree(const Act &act, void *)
{
    tree(act.text);
    return false;
}
bool run_where(const Act &act, void *)
{
    where(act.text);
    return false;
}
bool run_save(const Act &act, void *)
{
    return write_act(act, session().writers.save);
}
bool run_view(const Act &act, void *)
{
    return write_act(act, session().writers.view);
}

const ActTable any_time_acts(
    Waiting::Any, "", nullptr, nullptr,
    {{"help", "help", "what the host waits for, and every act", nullptr, run_help},
     {"picks", "picks [all]",
      "at a pick, at the terminal: what the add-in takes; all: every component", nullptr,
      run_picks},
     {"models", "models", "the models in session", nullptr, run_models},
     {"tree", "tree [MODEL]",
      "a model's features, positions and states (the current model when left out)", complete_model,
      run_tree},
     {"where", "where PATH",
      "a component's position: origin, axes, and the turns and moves the add-in reports",
      complete_any_path, run_where},
     {"save", "save [FILE]", "save the models now (to --save's file when left out)", nullptr,
      run_save},
     {"view", "view [FILE]", "write the 3D page now (to --view's file when left out)", nullptr,
      run_view}});

}   // namespace

void complete_model(const std::string &text, Completion &c)
{
    for (const Model &m : session().models.models)
        offer(c, m.name, text);
}
