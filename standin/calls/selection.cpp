// Selections and the user's picks: ProSelect reads `pick PATH` / `pick-quit` acts, checks the
// picked component and asks the add-in's filter before handing the pick out.
#include "session.h"
#include "occurrences.h"
#include "platform.h"
#include "decimal.h"
#include "nearest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace {

SelectionState &state()
{
    return session().selections;
}

ProSelection handle_of(Serial serial)
{
    return make_handle<ProSelection>(HandleKind::Selection, serial);
}

// "#ID", "NAME" (the first active component of that model, else the first of it) or "NAME[k]"
// (the k-th active one), NAME a model's name: the component of owner so named, or null.
const Feature *model_component(const Model &owner, const std::string &segment)
{
    const ModelState &models = session().models;
    long number = 0;
    if (segment.size() > 1 && segment[0] == '#') {
        const Feature *f = plain_decimal(segment.substr(1), INT_MAX, number)
                               ? find_feature(owner, static_cast<int>(number))
                               : nullptr;
        return f && f->kind == FeatureKind::Component ? f : nullptr;
    }
    std::string name = segment;
    long wanted = 0;   // 0: the first active one, or the first one
    std::size_t bracket = segment.find('[');
    if (bracket != std::string::npos && segment.back() == ']') {
        if (!plain_decimal(segment.substr(bracket + 1, segment.size() - bracket - 2), INT_MAX,
                           wanted))
            return nullptr;
        name = segment.substr(0, bracket);
    }
    const Model *named = find_model(name);
    if (!named)
        return nullptr;
    const std::vector<std::size_t> *placing =
        owner.components_placing(static_cast<std::size_t>(named - models.models.data()));
    if (!placing)
        return nullptr;
    const Feature *first = nullptr;
    long active = 0;
    for (std::size_t i : *placing) {
        const Feature &f = owner.features[i];
        if (!first)
            first = &f;
        if (!f.suppressed && ++active == std::max(wanted, 1L))
            return &f;
    }
    return wanted == 0 ? first : nullptr;
}

// The component of owner that one segment of a pick path names: by id or model name as above,
// which wins, else the one whose own name (a STEP occurrence's) is the whole segment, ASCII case
// ignored. A name two components share names neither: why then names two of them.
const Feature *segment_component(const Model &owner, const std::string &segment, std::string &why)
{
    if (const Feature *f = model_component(owner, segment))
        return f;
    std::vector<const Feature *> named;
    for (const Feature &f : owner.features)
        if (f.kind == FeatureKind::Component && f.has_name() &&
            upper_ascii(f.name()) == upper_ascii(segment))
            named.push_back(&f);
    if (named.size() < 2)
        return named.empty() ? nullptr : named.front();
    auto shown = [&](const Feature *f) {
        return "#" + std::to_string(f->id) + " (" + session().models.models[f->model()].name + ")";
    };
    why = "the name " + segment + " in " + owner.name + " is ambiguous: " +
          std::to_string(named.size()) + " components have it, " + shown(named[0]) + " and " +
          shown(named[1]) + "; pick one by its id";
    return nullptr;
}

// "; did you mean SUB/BOLT?": text with the model name of its segment from begin (one of
// owner's) replaced by the names nearest it of the models owner places; nothing for an id (#7)
// nor for a path too long to be a slip.
std::string nearest_path(const Model &owner, const std::string &text, std::size_t begin)
{
    std::size_t end = std::min(text.find('/', begin), text.size());
    std::size_t name_end = std::min(text.find('[', begin), end);
    if (text.compare(begin, 1, "#") == 0 || utf8_length(text) > nearest_longest)
        return "";
    std::vector<std::string> paths;   // in the order the components come, each model once
    for (const Feature &f : owner.features)
        if (f.kind == FeatureKind::Component)
            paths.push_back(text.substr(0, begin) + session().models.models[f.model()].name +
                            text.substr(name_end));
    return did_you_mean(text, paths);
}

// The add-in's filters on a candidate pick: PRO_TK_NO_ERROR when they take it.
ProError ask_filters(const ProSelFunctions *functions, ProSelection candidate)
{
    ProError answer = PRO_TK_NO_ERROR;
    if (functions && functions->pre_filter)
        answer = functions->pre_filter(candidate, functions->app_data);
    if (answer == PRO_TK_NO_ERROR && functions && functions->post_filter)
        answer = functions->post_filter(candidate, functions->app_data);
    return answer;
}

ProSelection candidate_of(const ProAsmcomppath &path, const Model &model)
{
    ProModelitem item{model.type, static_cast<int>(model.serial), model_handle(model)};
    return new_selection(&path, item, SelectionOwner::Pick);
}

const char *state_of(const Occurrence &o)
{
    return o.suppressed ? "suppressed" : o.packaged ? "packaged" : "constrained";
}

void free_picks()
{
    for (ProSelection s : state().picked)
        state().live.erase(handle_serial(s, HandleKind::Selection));
    state().picked.clear();
}

}   // namespace

bool find_component(const Model &top, const std::string &text, ComponentAt &at, std::string &why)
{
    const ModelState &models = session().models;
    at = ComponentAt{};
    at.path.owner = model_handle(top);
    for (int &id : at.path.ids)
        id = -1;
    if (std::count(text.begin(), text.end(), '/') >= PRO_MAX_ASSEMBLY_LEVEL) {
        why = "the pick path is deeper than the host allows (" +
              std::to_string(PRO_MAX_ASSEMBLY_LEVEL) + " components)";
        return false;
    }
    const Model *model = &top;
    std::size_t begin = 0;
    for (;;) {
        std::size_t slash = text.find('/', begin);
        std::string ambiguous;
        const Feature *f = segment_component(*model, text.substr(begin, slash - begin), ambiguous);
        if (!f) {
            why = !ambiguous.empty() ? ambiguous
                                     : "no component " + shown_input(text) + " in " + top.name +
                                           nearest_path(*model, text, begin);
            return false;
        }
        at.path.ids[at.path.count++] = f->id;
        at.suppressed = at.suppressed || f->suppressed;
        at.position = compose(f->resolved(), at.position);
        at.feature = f;
        at.owner = model;
        model = &models.models[f->model()];
        if (slash == std::string::npos)
            break;
        begin = slash + 1;
    }
    at.model = model;
    return true;
}

bool filter_takes(const std::vector<int> &ids, const Model &model, const ProSelFunctions *functions)
{
    const ModelState &models = session().models;
    if (models.current < 0 || ids.size() > PRO_MAX_ASSEMBLY_LEVEL)
        return false;
    ProAsmcomppath path{};
    path.owner = model_handle(models.models[models.current]);
    for (int &id : path.ids)
        id = -1;
    for (int id : ids)
        path.ids[path.count++] = id;
    ProSelection candidate = candidate_of(path, model);
    ProError answer = ask_filters(functions, candidate);
    free_selection(candidate);
    return answer == PRO_TK_NO_ERROR;
}

// For a person at the terminal: the components of top the add-in's filter takes, each with its
// state, then the others counted or, with all, listed; sub-assemblies beyond the walk's bounds
// are counted.
void show_pick_list(const Model &top, const ProSelFunctions *functions, bool all)
{
    struct Line {
        std::string path, note;
    };
    std::vector<Line> taken, others;
    std::size_t refused = 0, suppressed = 0;
    // the top level first: a person picks there most, and a deep sub-assembly the filter
    // refuses would otherwise spend the list on itself
    OccurrenceBounds bounds;
    bounds.top_first = true;
    std::uint64_t left = walk_occurrences(session().models, top, bounds, [&](const Occurrence &o) {
        Line line{o.path, state_of(o)};
        if (o.suppressed)
            line.path += " (" + o.model->name + ")";
        if (!o.name.empty())
            line.note += ", named " + shown_input(o.name);
        if (o.inside > 0)
            line.note += ", \u2026 " + format_count(o.inside) + " more inside";
        bool takes = !o.suppressed && filter_takes(o.ids, *o.model, functions);
        if (!takes && !o.suppressed)
            line.note += ", refused by the add-in's filter";
        (takes ? taken : others).push_back(line);
        refused += !takes && !o.suppressed;
        suppressed += o.suppressed;
    });
    if (!all)
        others.clear();
    std::size_t column = 0;
    for (const auto *lines : {&taken, &others})
        for (const Line &line : *lines)
            column = std::max(column, std::min<std::size_t>(utf8_length(line.path), 32));
    auto show = [&](const std::vector<Line> &lines) {
        for (const Line &line : lines) {
            std::size_t pad = column + 2 - std::min(utf8_length(line.path), column);
            std::fprintf(stderr, "  %s%*s%s\n", line.path.c_str(), int(pad), "", line.note.c_str());
        }
    };
    std::fprintf(stderr, "%s: the add-in takes %s (pick PATH, pick-quit; help shows this again)\n",
                 top.name.c_str(), taken.empty() ? "none of these" : "these");
    show(taken);
    if (all && !others.empty()) {
        std::fprintf(stderr, "not taken:\n");
        show(others);
    } else if (!all && refused + suppressed > 0) {
        std::string rest =
            refused > 0 ? std::to_string(refused) + " more refused by the add-in's filter" : "";
        if (suppressed > 0)
            rest += (rest.empty() ? std::to_string(suppressed) + " more"
                                  : " and " + std::to_string(suppressed)) +
                    " suppressed";
        std::fprintf(stderr, "  \u2026 %s: picks all lists them\n", rest.c_str());
    }
    if (left > 0)
        std::fprintf(stderr, "  \u2026 %s more\n", format_count(left).c_str());
}

void complete_path(const std::string &path, bool taken_only, Completion &c)
{
    const ModelState &models = session().models;
    if (models.current < 0)
        return;
    const Model *top = &models.models[models.current];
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
    walk_occurrences(models, *inner, {1, SIZE_MAX}, [&](const Occurrence &o) {
        if (!begins_with(o.path, prefix))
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

const ProSelFunctions *pick_filters()
{
    return state().asking;
}

SelectionRec *selection_of(ProSelection handle)
{
    auto it = state().live.find(handle_serial(handle, HandleKind::Selection));
    return it == state().live.end() ? nullptr : &it->second;
}

ProSelection new_selection(const ProAsmcomppath *path, const ProModelitem &item,
                           SelectionOwner owner)
{
    SelectionRec rec;
    rec.item = item;
    rec.owner = owner;
    if (path) {
        rec.path = *path;
        rec.has_path = true;
    }
    Serial serial = state().next_serial++;
    state().live[serial] = rec;
    return handle_of(serial);
}

void free_selection(ProSelection handle)
{
    state().live.erase(handle_serial(handle, HandleKind::Selection));
}

namespace {

// A pick being asked for: the current model, the add-in's filters, and the answer once there is
// one.
struct PickWait {
    Serial top;
    ProSelFunctions *functions;
    ProError answer = PRO_TK_USER_ABORT;
};

const Model *pick_top(const PickWait &wait)
{
    return model_of(make_handle<ProMdl>(HandleKind::Model, wait.top));
}

// `pick PATH`: the component, when it is not suppressed and the add-in's filters take it.
bool pick(const Act &act, void *data)
{
    PickWait &wait = *static_cast<PickWait *>(data);
    const Model &top = *pick_top(wait);
    ComponentAt pick;
    std::string why;
    if (!find_component(top, act.text, pick, why)) {
        refuse_act(act, why);
    } else if (pick.suppressed) {
        host_line("pick refused: " + shown_input(act.text) + " is suppressed");
    } else {
        ProSelection candidate = candidate_of(pick.path, *pick.model);
        // deep-pick: the filters are asked, and their answer passed over.
        if (ask_filters(wait.functions, candidate) == PRO_TK_NO_ERROR ||
            session().variants.deep_pick) {
            if (wait.functions && wait.functions->post_selact)
                wait.functions->post_selact(candidate, wait.functions->app_data);
            state().picked = {candidate};
            wait.answer = PRO_TK_NO_ERROR;
            return true;
        }
        free_selection(candidate);
        host_line("pick refused by the add-in's filter: " + act.text);
        if (session().interactive)
            std::fprintf(
                stderr, "the add-in's filter refused %s, the %s at %s; help lists what it takes\n",
                pick.model->name.c_str(),
                pick.model->type == PRO_ASSEMBLY ? "sub-assembly" : "part", act.text.c_str());
    }
    if (pick_top(wait))
        return false;
    wait.answer = PRO_TK_BAD_CONTEXT;   // the scene went away under the add-in's filter
    return true;
}

bool pick_quit(const Act &, void *)
{
    return true;
}

void complete_pick(const std::string &text, Completion &c)
{
    complete_path(text, true, c);
}

const ActTable
    pick_acts(Waiting::Pick, "a pick (pick PATH, pick-quit)", "pick", "pick-quit",
              {{"pick", "pick PATH",
                "pick a component (SUB/BOLT, #7, BRACKET[2]; at the terminal also the path alone)",
                complete_pick, pick},
               {"pick-quit", "pick-quit", "quit the pick", nullptr, pick_quit}});

}   // namespace

extern "C" {

PRO_API ProError ProSelect(const char *option, int max_count, ProSelection *,
                           ProSelFunctions *functions, ProSelectionEnv, ProSelAppAction,
                           ProSelection **selections, int *count)
{
    TOOLKIT_CALL("ProSelect");
    if (!option || std::strcmp(option, "prt_or_asm") != 0 || max_count < 1 || !selections || !count)
        return PRO_TK_BAD_INPUTS;
    free_picks();
    const ModelState &models = session().models;
    if (models.current < 0)
        return PRO_TK_BAD_CONTEXT;
    PickWait wait{models.models[models.current].serial, functions};
    // The filters stay known while the pick is asked for: a person's list and completion ask them.
    struct Asking {
        explicit Asking(const ProSelFunctions *f) { state().asking = f; }
        ~Asking() { state().asking = nullptr; }
    } asking(functions);
    if (session().interactive)
        show_pick_list(*pick_top(wait), functions);
    if (!wait_for(pick_acts, &wait, "pick") || wait.answer != PRO_TK_NO_ERROR)
        return wait.answer;
    *selections = state().picked.data();
    *count = 1;
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProSelectionAlloc(ProAsmcomppath *path, ProModelitem *item,
                                   ProSelection *selection)
{
    TOOLKIT_CALL("ProSelectionAlloc");
    if (!item || !selection || !model_of(item->owner))
        return PRO_TK_BAD_INPUTS;
    if (path && (!model_of(path->owner) || path->count < 0 || path->count > PRO_MAX_ASSEMBLY_LEVEL))
        return PRO_TK_BAD_INPUTS;
    *selection = new_selection(path, *item, SelectionOwner::Addin);
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProSelectionFree(ProSelection *selection)
{
    TOOLKIT_CALL("ProSelectionFree");
    if (!selection)
        return PRO_TK_BAD_INPUTS;
    const SelectionRec *s = selection_of(*selection);
    if (!s || s->owner != SelectionOwner::Addin)
        return PRO_TK_BAD_INPUTS;   // stale, never the add-in's, or the host's own
    free_selection(*selection);
    *selection = nullptr;
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProSelectionAsmcomppathGet(ProSelection selection, ProAsmcomppath *path)
{
    TOOLKIT_CALL("ProSelectionAsmcomppathGet");
    const SelectionRec *s = selection_of(selection);
    if (!s || !path)
        return PRO_TK_BAD_INPUTS;
    if (s->has_path) {
        *path = s->path;
    } else {
        path->owner = s->item.owner;
        for (int &id : path->ids)
            id = -1;
        path->count = 0;
    }
    return PRO_TK_NO_ERROR;
}

PRO_API ProError ProSelectionModelitemGet(ProSelection selection, ProModelitem *item)
{
    TOOLKIT_CALL("ProSelectionModelitemGet");
    const SelectionRec *s = selection_of(selection);
    if (!s || !item)
        return PRO_TK_BAD_INPUTS;
    *item = s->item;
    return PRO_TK_NO_ERROR;
}

}   // extern "C"
