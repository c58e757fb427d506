// Selections and the user's picks: ProSelect reads `pick PATH` / `pick-quit` acts, checks the
// picked component and asks the add-in's filter before handing the pick out.
#include "session.h"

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

// The component of `owner` that one segment of a pick path names: "#ID", "NAME" (the first
// active one of that model name, else the first of that name) or "NAME[k]" (the k-th active).
const Feature *segment_component(const Model &owner, const std::string &segment)
{
    const ModelState &models = session().models;
    long number = 0;
    // "#ID" ignores suppression, so a suppressed component can be named this way. A lone "#" is
    // too short and is looked up as a name.
    if (segment.size() > 1 && segment[0] == '#') {
        auto it = plain_decimal(segment.substr(1), INT_MAX, number)
                      ? owner.by_id.find(static_cast<int>(number))
                      : owner.by_id.end();
        // Ids number features of other kinds too, so an id that belongs to a csys, say, is turned
        // down like an unknown one.
        if (it == owner.by_id.end() || owner.features[it->second].kind != FeatureKind::Component)
            return nullptr;
        return &owner.features[it->second];
    }
    std::string name = segment;
    long wanted = 0;   // 0: the first active one, or the first one
    std::size_t bracket = segment.find('[');
    // For "BOLT[2]" the bracket is at 4 and the size is 7, so one character from 5 gives "2" and
    // the name is "BOLT". Without a closing "]" at the end, the bracket stays part of the name.
    if (bracket != std::string::npos && segment.back() == ']') {
        if (!plain_decimal(segment.substr(bracket + 1, segment.size() - bracket - 2), INT_MAX,
                           wanted))
            return nullptr;
        name = segment.substr(0, bracket);
    }
    name = upper_ascii(name);
    const Feature *first = nullptr;
    long active = 0;
    for (const Feature &f : owner.features) {
        // The kind is tested first because f.model is used as an index only for a component.
        if (f.kind != FeatureKind::Component || models.models[f.model].name != name)
            continue;
        if (!first)
            first = &f;
        // Suppressed components do not advance the count. With BOLT suppressed, BOLT, BOLT in
        // feature order, "BOLT" gives the second and "BOLT[2]" the third.
        if (!f.suppressed && ++active == std::max(wanted, 1L))
            return &f;
    }
    // A bare name may still fall back to a suppressed component, but "NAME[k]" with fewer than k
    // active ones finds nothing.
    return wanted == 0 ? first : nullptr;
}

// Built up by find_pick segment by segment, so after a failure it holds only part of a path and
// must not be used.
struct Pick {
    ProAsmcomppath path{};
    const Model *model = nullptr;   // the picked component's model
    bool suppressed = false;        // the component, or one above it, is suppressed
};

// The component a pick path names, or false with why.
bool find_pick(const Model &top, const std::string &text, Pick &pick, std::string &why)
{
    const ModelState &models = session().models;
    pick.path.owner = model_handle(top);
    // Entries past count keep -1, so no leftover value reads as a component id.
    for (int &id : pick.path.ids)
        id = -1;
    // A path has one more segment than slashes, so reaching the limit in slashes is already one
    // component too many. Checking first bounds the writes to path.ids in the loop.
    if (std::count(text.begin(), text.end(), '/') >= PRO_MAX_ASSEMBLY_LEVEL) {
        why = "the pick path is deeper than the host allows (" +
              std::to_string(PRO_MAX_ASSEMBLY_LEVEL) + " components)";
        return false;
    }
    const Model *at = &top;
    std::size_t begin = 0;
    for (;;) {
        std::size_t slash = text.find('/', begin);
        // On the last segment slash is npos, and substr cuts the oversized length at the end of
        // the text. "A/B" gives "A" from 0, then "B" from 2.
        std::string segment = text.substr(begin, slash - begin);
        const Feature *f = segment_component(*at, segment);
        if (!f) {
            why = "no component " + text + " in " + top.name;
            return false;
        }
        pick.path.ids[pick.path.count++] = f->id;
        // Once set this stays set, so an active part inside a suppressed sub-assembly counts as
        // suppressed.
        pick.suppressed = pick.suppressed || f->suppressed;
        // The next segment is looked up among the features of this component's own model.
        at = &models.models[f->model];
        if (slash == std::string::npos)
            break;
        begin = slash + 1;
    }
    pick.model = at;
    return true;
}

// For a person at the terminal: every component of the current model as a pick path.
void list_components(const Model &top)
{
    const ModelState &models = session().models;
    struct Level {
        const Model *model;
        std::size_t next;
        std::string prefix;
        std::unordered_map<std::string, int> seen;   // active components per model name
    };
    // Depth-first walk on an explicit stack: each level remembers its next feature and the path
    // prefix that leads to it.
    std::vector<Level> stack{{&top, 0, "", {}}};
    transcript_line("components of " + top.name + " to pick (pick PATH, or pick-quit):");
    while (!stack.empty()) {
        // This reference dies when the push at the end of the loop body makes the vector grow, so
        // level must not be used after it.
        Level &level = stack.back();
        if (level.next == level.model->features.size()) {
            stack.pop_back();
            continue;
        }
        // Advanced before any push, so the walk resumes at the following feature once the
        // sub-assembly's level is popped.
        const Feature &f = level.model->features[level.next++];
        if (f.kind != FeatureKind::Component)
            continue;
        const Model &m = models.models[f.model];
        std::string segment = "#" + std::to_string(f.id);
        if (!f.suppressed) {
            // Counts as segment_component does, active components only, so each printed name leads
            // back to the same one: BOLT, then BOLT[2]. A suppressed one has no such number and is
            // listed by "#ID".
            int k = ++level.seen[m.name];
            segment = k == 1 ? m.name : m.name + "[" + std::to_string(k) + "]";
        }
        std::string path = level.prefix + segment;
        transcript_line("  " + path + (f.suppressed ? "  (" + m.name + ", suppressed)" : ""));
        // Nothing under a suppressed component can be picked, so its contents are not listed.
        if (!f.suppressed)
            stack.push_back({&m, 0, path + "/", {}});
    }
}

// The records go first, because they are found through the handles in picked. Handles from the
// previous ProSelect are stale afterwards.
void free_picks()
{
    for (ProSelection s : state().picked)
        state().live.erase(handle_serial(s, HandleKind::Selection));
    state().picked.clear();
}

}  // namespace

// Null when no live record matches. The pointer survives later insertions into the map, but not
// the freeing of this selection.
SelectionRec *selection_of(ProSelection handle)
{
    auto it = state().live.find(handle_serial(handle, HandleKind::Selection));
    return it == state().live.end() ? nullptr : &it->second;
}

// Copies path and item into the record, so the caller's structures need not outlive the call. A
// null path leaves has_path false.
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
    // Serials only go up here, so the handle of a freed selection does not come to mean a newer
    // one.
    Serial serial = state().next_serial++;
    state().live[serial] = rec;
    return handle_of(serial);
}

void free_selection(ProSelection handle)
{
    state().live.erase(handle_serial(handle, HandleKind::Selection));
}

extern "C" {

PRO_API ProError ProSelect(const char *option, int max_count, ProSelection *, ProSelFunctions *functions,
                           ProSelectionEnv, ProSelAppAction, ProSelection **selections, int *count)
{
    TOOLKIT_CALL("ProSelect");
    if (!option || std::strcmp(option, "prt_or_asm") != 0 || max_count < 1 || !selections ||
        !count)
        return PRO_TK_BAD_INPUTS;
    // From here on the previous picks are gone, even if this call ends in an abort.
    free_picks();
    const ModelState &models = session().models;
    if (models.current < 0)
        return PRO_TK_BAD_CONTEXT;
    // The serial is kept instead of a pointer, because the filters run add-in code that may change
    // the models; each round looks the model up afresh.
    Serial top_serial = models.models[models.current].serial;
    for (;;) {
        const Model *top = model_of(make_handle<ProMdl>(HandleKind::Model, top_serial));
        if (!top)
            return PRO_TK_BAD_CONTEXT;   // the scene went away under the add-in's filter
        if (session().interactive)
            list_components(*top);
        Act act;
        // Running out of acts counts as the user quitting, and the outputs are left untouched.
        if (!next_act(Waiting::Pick, act) || act.verb == "pick-quit")
            return PRO_TK_USER_ABORT;
        Pick pick;
        std::string why;
        if (!find_pick(*top, act.text, pick, why)) {
            refuse_act(act, why);
            continue;
        }
        if (pick.suppressed) {
            host_line("pick refused: " + shown_input(act.text) + " is suppressed");
            continue;
        }
        // The item describes the picked component's model; which occurrence of it was meant is
        // told only by the path.
        ProModelitem item{pick.model->type, static_cast<int>(pick.model->serial),
                          model_handle(*pick.model)};
        // The filters receive a handle, so the record must be live before they are asked.
        ProSelection candidate = new_selection(&pick.path, item, SelectionOwner::Pick);
        ProError answer = PRO_TK_NO_ERROR;
        if (functions && functions->pre_filter)
            answer = functions->pre_filter(candidate, functions->app_data);
        // A missing filter accepts, and post_filter is asked only about what pre_filter let
        // through.
        if (answer == PRO_TK_NO_ERROR && functions && functions->post_filter)
            answer = functions->post_filter(candidate, functions->app_data);
        if (answer != PRO_TK_NO_ERROR) {
            // The candidate is not in picked yet, so free_picks would never reach it and its
            // record would stay live.
            free_selection(candidate);
            host_line("pick refused by the add-in's filter: " + act.text);
            continue;
        }
        if (functions && functions->post_selact)
            functions->post_selact(candidate, functions->app_data);
        // The add-in gets a pointer into this vector, not a copy, so the array holds only until a
        // later ProSelect frees the picks.
        state().picked = {candidate};
        *selections = state().picked.data();
        *count = 1;
        return PRO_TK_NO_ERROR;
    }
}

PRO_API ProError ProSelectionAlloc(ProAsmcomppath *path, ProModelitem *item,
                                   ProSelection *selection)
{
    TOOLKIT_CALL("ProSelectionAlloc");
    if (!item || !selection || !model_of(item->owner))
        return PRO_TK_BAD_INPUTS;
    // The path is optional, and a count of 0 is accepted, the same form ProSelectionAsmcomppathGet
    // gives for a selection without a path.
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
    // Freeing a host pick here would leave its dead handle in picked.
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
        // Without a stored path the answer is an empty one, rooted at the item's owner.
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

}  // extern "C"
