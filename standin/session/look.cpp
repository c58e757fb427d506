// Looking without changing anything: help, models, tree and where on standard error, the
// prompt before a person's act, and completion of the act being typed.
#include "look.h"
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
    if (f.constraints.empty())
        return "packaged";
    std::string to;
    for (const Constraint &c : f.constraints)
        to += (to.empty() ? "" : ", ") + constraint_text(session().models, owner, f, c);
    return "constrained (" + to + ")";
}

// The pick list again, at the terminal only: asking the add-in's filter makes toolkit calls a
// script's fault plan would count.
void picks(const std::string &which)
{
    if (which != "" && which != "all")
        say("picks lists what the add-in takes; picks all lists every component");
    else if (session().script.waiting != Waiting::Pick || !current_model())
        say("no pick is asked for");
    else if (!session().interactive)
        say("picks lists a pick's components at the terminal only");
    else
        show_pick_list(*current_model(), pick_filters(), which == "all");
}

void help(const std::string &)
{
    Waiting what = session().script.waiting;
    say(std::string("the host is waiting for ") + waiting_for(what));
    if (what == Waiting::Command) {
        const Model *current = current_model();
        say("  current model: " + (current ? current->name : std::string("none")) +
            "; menubar buttons: " + menubar_buttons());
    } else if (what == Waiting::Menu) {
        say("  buttons: " + numbered_buttons());
    }
    say("acts:");
    for (const ActForm &form : act_forms()) {
        bool now = form.look || form.when == what;
        std::fprintf(stderr, "  %s %-20s %s\n", now ? "*" : " ", form.form, form.what);
    }
    say("(* fits now; help, picks, models, tree and where only look, at any time, and change "
        "nothing)");
    if (!session().interactive)
        return;
    say("Tab completes, the arrows recall earlier acts; Ctrl-C cancels the line, a pick or a "
        "line input; Ctrl-D or quit ends the session (open menus are left, the add-in is "
        "unloaded).");
    if (what == Waiting::Pick)
        picks("");
}

void models(const std::string &)
{
    const Model *current = current_model();
    say("models in session" + (current ? " (current " + current->name + "):" : std::string(":")));
    for (const Model &m : session().models.models) {
        std::string line = "  " + m.name + "  " + type_name(m);
        std::size_t states[3] = {};   // packaged, constrained, suppressed
        for (const Feature &f : m.features)
            if (f.kind == FeatureKind::Component)
                ++states[f.suppressed ? 2 : f.constraints.empty() ? 0 : 1];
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
    std::string line = "#" + std::to_string(o.feature->id) + " component " + placed.name + "  " +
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
        say(name.empty() ? "no current model" : "no model " + name + " in session");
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
            line += "csys " + f.name + (f.suppressed ? "  suppressed" : "  " + at(f.resolved));
        else
            line += "other " + f.name + (f.suppressed ? "  suppressed" : "");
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
        say(why);
        return;
    }
    say(path + ": " + c.model->name + " (" + type_name(*c.model) + "), " +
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

bool starts_with(const std::string &word, const std::string &prefix)
{
    return upper_ascii(word.substr(0, prefix.size())) == upper_ascii(prefix);
}

void add_matching(std::vector<std::string> &words, const std::string &word,
                  const std::string &prefix)
{
    if (starts_with(word, prefix))
        words.push_back(word);
}

// The path segments that complete the last segment of path: components of the model the
// segments before it reach, only those the add-in's filter takes when `taken_only`.
void complete_path(const std::string &path, bool taken_only, Completion &c)
{
    const Model *top = current_model();
    if (!top)
        return;
    std::size_t slash = path.rfind('/');
    const Model *inner = top;
    std::vector<int> above;
    if (slash != std::string::npos) {
        ComponentAt head;
        std::string why;
        if (!find_component(*top, path.substr(0, slash), head, why) || head.suppressed)
            return;
        inner = head.model;
        above.assign(head.path.ids, head.path.ids + head.path.count);
        c.start += slash + 1;
    }
    std::string prefix = slash == std::string::npos ? path : path.substr(slash + 1);
    const ProSelFunctions *filters = pick_filters();
    walk_occurrences(session().models, *inner, {1, SIZE_MAX}, [&](const Occurrence &o) {
        if (!starts_with(o.path, prefix))
            return;
        if (taken_only) {
            std::vector<int> ids = above;
            ids.insert(ids.end(), o.ids.begin(), o.ids.end());
            if (o.suppressed || !filter_takes(ids, *o.model, filters))
                return;
        }
        c.words.push_back(o.path);
    });
}

void complete_button(const std::string &text, Completion &c)
{
    if (const Menu *menu = processed_menu())
        for (const MenuButton &button : menu->file.buttons)
            add_matching(c.words, euc_to_utf8(button.name), text);
}

// A menubar menu, then after a blank that menu's buttons.
void complete_menubar(const std::string &text, Completion &c)
{
    std::size_t blank = text.find(' ');
    for (const MenubarMenu &menu : session().ui.menubar) {
        if (blank == std::string::npos) {
            add_matching(c.words, euc_to_utf8(menu.name), text);
        } else if (upper_ascii(euc_to_utf8(menu.name)) == upper_ascii(text.substr(0, blank))) {
            c.start += blank + 1;
            for (const PushButton &button : menu.buttons)
                add_matching(c.words, euc_to_utf8(button.name), text.substr(blank + 1));
        }
    }
}

void complete_model(const std::string &text, Completion &c)
{
    for (const Model &m : session().models.models)
        add_matching(c.words, m.name, text);
}

void complete_pick(const std::string &text, Completion &c)
{
    complete_path(text, true, c);
}

void complete_any_path(const std::string &text, Completion &c)
{
    complete_path(text, false, c);
}

const ActForm forms[] = {
    {"menubar", Waiting::Command, false, "menubar MENU BUTTON", "a menubar button",
     complete_menubar, nullptr},
    {"current", Waiting::Command, false, "current MODEL", "make another model current",
     complete_model, nullptr},
    {"menu", Waiting::Menu, false, "menu BUTTON",
     "a button of the menu (at the terminal also its number alone)", complete_button, nullptr},
    {"leave", Waiting::Menu, false, "leave", "leave the menu (its exit action)", nullptr, nullptr},
    {"pick", Waiting::Pick, false, "pick PATH", "pick a component (SUB/BOLT, #7, BRACKET[2])",
     complete_pick, nullptr},
    {"pick-quit", Waiting::Pick, false, "pick-quit", "quit the pick", nullptr, nullptr},
    {"type", Waiting::Text, false, "type TEXT", "answer the line input; alone: an empty answer",
     nullptr, nullptr},
    {"cancel", Waiting::Text, false, "cancel", "cancel the line input", nullptr, nullptr},
    {"help", Waiting::Command, true, "help", "what the host waits for, and every act", nullptr,
     help},
    {"picks", Waiting::Command, true, "picks [all]",
     "at a pick, at the terminal: what the add-in takes; all: every component", nullptr, picks},
    {"models", Waiting::Command, true, "models", "the models in session", nullptr, models},
    {"tree", Waiting::Command, true, "tree [MODEL]",
     "a model's features, positions and states (the current model when left out)", complete_model,
     tree},
    {"where", Waiting::Command, true, "where PATH",
     "a component's position: origin, axes, and the turns and moves the add-in reports",
     complete_any_path, where},
};

// The row of verb, or null.
const ActForm *form_of(const std::string &verb)
{
    for (const ActForm &form : forms)
        if (verb == form.verb)
            return &form;
    return nullptr;
}

}   // namespace

const std::vector<ActForm> &act_forms()
{
    static const std::vector<ActForm> all(std::begin(forms), std::end(forms));
    return all;
}

bool look(const Act &act)
{
    const ActForm *form = form_of(act.verb);
    if (!form || !form->run)
        return false;
    form->run(act.text);
    return true;
}

std::string prompt_text(Waiting what)
{
    const Model *current = current_model();
    std::string text = current ? current->name : "(no model)";
    switch (what) {
    case Waiting::Command:
        break;
    case Waiting::Menu: {
        const Menu *menu = processed_menu();
        text += menu ? " " + euc_to_utf8(menu->file.name) : " menu";
        break;
    }
    case Waiting::Pick:
        text += " pick";
        break;
    case Waiting::Text:
        text += " type";
        break;
    }
    return text + "> ";
}

Completion complete(const std::string &before)
{
    Completion c;
    std::size_t verb_begin = before.find_first_not_of(" \t");
    if (verb_begin == std::string::npos)
        verb_begin = before.size();
    std::size_t verb_end = before.find_first_of(" \t", verb_begin);
    if (verb_end == std::string::npos) {   // the verb itself
        c.start = verb_begin;
        std::string prefix = before.substr(verb_begin);
        for (const ActForm &form : act_forms())
            if (form.look || form.when == session().script.waiting)
                add_matching(c.words, form.verb, prefix);
        return c;
    }
    std::string verb = before.substr(verb_begin, verb_end - verb_begin);
    c.start = before.find_first_not_of(" \t", verb_end);
    if (c.start == std::string::npos)
        c.start = before.size();
    std::string text = before.substr(c.start);
    if (const ActForm *form = form_of(verb))
        if (form->complete)
            form->complete(text, c);
    return c;
}
