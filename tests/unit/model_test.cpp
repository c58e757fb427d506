// The model calls: models by name and type, names of features and csys items, component paths,
// the three visits and their protocol, and handles that went stale or are of another kind.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "test_support.h"

namespace {

// Runs the model calls on small scenes loaded from JSON and checks the returned status together
// with what was written to the out arguments. The ModelCalls fixture loads the example scene anew
// for each of its tests, so a test may load another scene without disturbing the next; loading
// makes earlier handles stale, so handles are fetched after it. The visit tests pass a Visit
// record through the calls' data pointer: filters and actions read their answers from it, and the
// actions note in it what they were given.
class ModelCalls : public testing::Test {
protected:
    void SetUp() override { load(example_scene()); }
};

std::wstring name_of(ProMdl model)
{
    // Starts empty, so that a failed call, already reported below, returns an empty name and not
    // unset characters.
    ProName name = L"";
    EXPECT_EQ(ProMdlNameGet(model, name), PRO_TK_NO_ERROR);
    return name;
}

TEST_F(ModelCalls, ModelsByNameAndType)
{
    ProMdl current = nullptr, found = nullptr;
    ProMdlType type = 0;
    // Asserted, not expected: the lines below use the handle.
    ASSERT_EQ(ProMdlCurrentGet(&current), PRO_TK_NO_ERROR);
    EXPECT_EQ(name_of(current), L"TOP");
    ASSERT_EQ(ProMdlTypeGet(current, &type), PRO_TK_NO_ERROR);
    EXPECT_EQ(type, PRO_ASSEMBLY);

    EXPECT_EQ(ProMdlInit(L"layout", PRO_PART, &found), PRO_TK_NO_ERROR);   // case ignored
    EXPECT_EQ(found, mdl("LAYOUT"));
    // Cleared so that the last check on it can show that neither failed lookup hands out a model.
    found = nullptr;
    // LAYOUT exists but is a part; name and type both have to match.
    EXPECT_EQ(ProMdlInit(L"LAYOUT", PRO_ASSEMBLY, &found), PRO_TK_E_NOT_FOUND);
    EXPECT_EQ(ProMdlInit(L"NOTHERE", PRO_PART, &found), PRO_TK_E_NOT_FOUND);
    EXPECT_EQ(found, nullptr);

    ProModelitem item{};
    ASSERT_EQ(ProMdlToModelitem(mdl("SUB"), &item), PRO_TK_NO_ERROR);
    // A model's own item carries the model's type and has the model itself as owner, which is how
    // the name call below comes to give the model's name.
    EXPECT_EQ(item.type, PRO_ASSEMBLY);
    EXPECT_EQ(item.owner, mdl("SUB"));
    ProName name = L"";
    EXPECT_EQ(ProModelitemNameGet(&item, name), PRO_TK_NO_ERROR);
    EXPECT_STREQ(name, L"SUB");

    // This scene names no current model, so there is none to get.
    load(R"({"models": []})");
    EXPECT_EQ(ProMdlCurrentGet(&current), PRO_TK_E_NOT_FOUND);
}

TEST_F(ModelCalls, FeatureTypesStatusesAndNames)
{
    struct Case {
        const char *model;
        int id;
        ProFeattype type;
        ProFeatStatus status;
        ProError name_status;
        const wchar_t *name;
    };
    // Ids count a model's features from 1 in scene order: TOP #3 is the placed BRACKET and #4 the
    // suppressed one. The scene gives neither component a name, so the name call answers not found
    // and the buffer stays empty.
    for (const Case &c :
         {Case{"TOP", 1, PRO_FEAT_CSYS, PRO_FEAT_ACTIVE, PRO_TK_NO_ERROR, L"ASM_CS"},
          Case{"TOP", 3, PRO_FEAT_COMPONENT, PRO_FEAT_ACTIVE, PRO_TK_E_NOT_FOUND, L""},
          Case{"TOP", 4, PRO_FEAT_COMPONENT, PRO_FEAT_SUPPRESSED, PRO_TK_E_NOT_FOUND, L""},
          Case{"BRACKET", 2, other_feature_type, PRO_FEAT_ACTIVE, PRO_TK_NO_ERROR, L"EXTRUDE1"}}) {
        // Names the row in each failure below, as the rows share the same checks.
        SCOPED_TRACE(std::string(c.model) + " #" + std::to_string(c.id));
        ProFeature f = feature(c.model, c.id);
        ProFeattype type = 0;
        ProFeatStatus status = -1;
        ProName name = L"";
        EXPECT_EQ(ProFeatureTypeGet(&f, &type), PRO_TK_NO_ERROR);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(ProFeatureStatusGet(&f, &status), PRO_TK_NO_ERROR);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(ProModelitemNameGet(&f, name), c.name_status);
        EXPECT_STREQ(name, c.name);
    }
    // The helper builds the handle without looking the feature up, so an id that TOP lacks reaches
    // the call.
    ProFeature missing = feature("TOP", 99);
    ProFeattype type = 0;
    EXPECT_EQ(ProFeatureTypeGet(&missing, &type), PRO_TK_BAD_INPUTS);
}

// The csys item has an id of its own: an add-in that takes a feature id for an item id (or the
// other way round) finds nothing.
TEST_F(ModelCalls, CsysItemsHaveIdsApartFromFeatures)
{
    ProGeomitem item = csys_item("TOP", 1);
    EXPECT_NE(item.id, 1);
    ProName name = L"";
    EXPECT_EQ(ProModelitemNameGet(&item, name), PRO_TK_NO_ERROR);
    EXPECT_STREQ(name, L"ASM_CS");
    // Both mix-ups keep a matching owner and a valid type, so the id alone is what gets refused.
    ProGeomitem wrong{PRO_CSYS, 1, mdl("TOP")};
    EXPECT_EQ(ProModelitemNameGet(&wrong, name), PRO_TK_BAD_INPUTS);
    ProFeature as_feature{PRO_FEATURE, item.id, mdl("TOP")};
    EXPECT_EQ(ProModelitemNameGet(&as_feature, name), PRO_TK_BAD_INPUTS);
}

TEST_F(ModelCalls, ComponentPaths)
{
    ProAsmcomppath path{};
    // A mark: if a refused call wrote to the path, the 7 would be gone.
    path.count = 7;
    ProIdTable through_suppressed = {4};
    EXPECT_EQ(ProAsmcomppathInit(mdl("TOP"), through_suppressed, 1, &path), PRO_TK_BAD_INPUTS);
    EXPECT_EQ(path.count, 7);   // untouched
    ProIdTable not_a_component = {1};
    EXPECT_EQ(ProAsmcomppathInit(mdl("TOP"), not_a_component, 1, &path), PRO_TK_BAD_INPUTS);
    // Feature 5 of TOP is SUB and feature 2 of SUB is BOLT, a part. Its feature 1 is a csys, so
    // the third step finds no component.
    ProIdTable too_deep = {5, 2, 1};
    EXPECT_EQ(ProAsmcomppathInit(mdl("TOP"), too_deep, 3, &path), PRO_TK_BAD_INPUTS);
    // Each id is looked up in the model the previous one led to: 5 in TOP gives SUB, then 2 in SUB
    // gives BOLT.
    ProIdTable two_levels = {5, 2};
    ASSERT_EQ(ProAsmcomppathInit(mdl("TOP"), two_levels, 2, &path), PRO_TK_NO_ERROR);
    EXPECT_EQ(path.owner, mdl("TOP"));
    EXPECT_EQ(path.count, 2);
    EXPECT_EQ(path.ids[1], 2);
    // With a count of 0 the path is the model itself, so the -1 does no harm and a part will do as
    // owner.
    ProIdTable none = {-1};
    ASSERT_EQ(ProAsmcomppathInit(mdl("LAYOUT"), none, 0, &path), PRO_TK_NO_ERROR);
    EXPECT_EQ(path.count, 0);
    EXPECT_EQ(ProAsmcomppathInit(mdl("TOP"), none, 26, &path), PRO_TK_BAD_INPUTS);

    ProAsmcomp bolt = feature("SUB", 2);
    ProMdl model = nullptr;
    ASSERT_EQ(ProAsmcompMdlGet(&bolt, &model), PRO_TK_NO_ERROR);
    EXPECT_EQ(model, mdl("BOLT"));
    // Feature 1 of SUB is a csys, which has no model to give.
    ProAsmcomp csys = feature("SUB", 1);
    EXPECT_EQ(ProAsmcompMdlGet(&csys, &model), PRO_TK_BAD_INPUTS);
}

// ---- the visit protocol ----------------------------------------------------------------------

struct Visit {
    std::vector<int> skip;   // ids the filter answers PRO_TK_CONTINUE for
    // Feature ids start at 1, so the default 0 stops at no feature.
    int stop_at = 0;         // id whose action answers stop
    ProError stop = PRO_TK_NO_ERROR;
    ProError filter_answer = PRO_TK_NO_ERROR;   // the filter's answer for items it takes
    std::vector<int> seen;                      // ids the action saw
    std::vector<ProError> statuses;             // the status each action call got
    ProMdl owner = nullptr;                     // for the csys visit
};

// Shared by both filters, which is why the csys filter first turns its handle into a feature id.
bool skipped(const Visit &v, int id)
{
    return std::find(v.skip.begin(), v.skip.end(), id) != v.skip.end();
}

// PRO_TK_CONTINUE leaves the item out; another answer lets it through and reaches the action as
// its status.
ProError feature_filter(ProFeature *f, ProAppData data)
{
    auto *v = static_cast<Visit *>(data);
    return skipped(*v, f->id) ? PRO_TK_CONTINUE : v->filter_answer;
}

// An answer other than PRO_TK_NO_ERROR ends the visit and becomes the visit's own return value.
ProError feature_action(ProFeature *f, ProError status, ProAppData data)
{
    auto *v = static_cast<Visit *>(data);
    v->seen.push_back(f->id);
    v->statuses.push_back(status);
    return f->id == v->stop_at ? v->stop : PRO_TK_NO_ERROR;
}

// Goes from the csys handle to its item and from there to the feature, so that both visits can be
// judged by the same feature ids. Gives 0 when no feature has the item.
int csys_feature_id(ProMdl owner, ProCsys csys)
{
    ProGeomitem item{};
    EXPECT_EQ(ProCsysToGeomitem(owner, csys, &item), PRO_TK_NO_ERROR);
    Model *m = model_of(owner);
    const Feature *f = m->csys_item(item.id);
    return f ? f->id : 0;
}

// Needs the record's owner set before the visit, since the handle is looked up in that model.
ProError csys_filter(ProCsys csys, ProAppData data)
{
    auto *v = static_cast<Visit *>(data);
    return skipped(*v, csys_feature_id(v->owner, csys)) ? PRO_TK_CONTINUE : v->filter_answer;
}

// Notes the feature's id, not the item's, to match the ids in VisitCase.
ProError csys_action(ProCsys csys, ProError status, ProAppData data)
{
    auto *v = static_cast<Visit *>(data);
    int id = csys_feature_id(v->owner, csys);
    v->seen.push_back(id);
    v->statuses.push_back(status);
    return id == v->stop_at ? v->stop : PRO_TK_NO_ERROR;
}

// A part with five features: csys #1, other #2, csys #3, suppressed csys #4, csys #5.
const char *visit_scene = R"({"models": [{"name": "P", "type": "part", "features": [
    {"type": "csys", "name": "A"}, {"type": "other"}, {"type": "csys", "name": "B"},
    {"type": "csys", "name": "C", "status": "suppressed"}, {"type": "csys", "name": "D"}]}]})";

struct VisitCase {
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char *name;
    bool with_filter;
    std::vector<int> skip;
    int stop_at;
    ProError stop;
    ProError filter_answer;
    // Both visits are held to this one status, so a row that stops has to pick an id both reach:
    // 1, 3 or 5, not the other feature #2 or the suppressed csys #4.
    ProError expected_return;
    std::vector<int> features_seen;   // ProSolidFeatVisit
    std::vector<int> csys_seen;       // ProSolidCsysVisit: suppressed csys have no geometry
};

class VisitProtocol : public testing::TestWithParam<VisitCase> {};

// In the row filter_skips, ids 1 and 3 are left out: the feature visit sees 2, 4 and 5, while the
// csys visit sees only 5, as 2 is no csys and 4 is suppressed.
TEST_P(VisitProtocol, FeatureAndCsysVisits)
{
    const VisitCase &c = GetParam();
    load(visit_scene);
    Visit v;
    v.skip = c.skip;
    v.stop_at = c.stop_at;
    v.stop = c.stop;
    v.filter_answer = c.filter_answer;
    v.owner = mdl("P");
    EXPECT_EQ(
        ProSolidFeatVisit(mdl("P"), feature_action, c.with_filter ? feature_filter : nullptr, &v),
        c.expected_return);
    // Compares whole lists, so the order of the visit counts as well as which ids it reached.
    EXPECT_EQ(v.seen, c.features_seen);
    // the action gets the filter's answer as its status (PRO_TK_NO_ERROR without a filter)
    EXPECT_EQ(v.statuses, std::vector<ProError>(v.seen.size(),
                                                c.with_filter ? c.filter_answer : PRO_TK_NO_ERROR));

    // The copy keeps the settings and the owner; without clearing the notes, the csys ids would
    // follow the feature ids already there.
    Visit w = v;
    w.seen.clear();
    w.statuses.clear();
    EXPECT_EQ(ProSolidCsysVisit(mdl("P"), csys_action, c.with_filter ? csys_filter : nullptr, &w),
              c.expected_return);
    EXPECT_EQ(w.seen, c.csys_seen);
}

// A row a case, kept as rows by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Model, VisitProtocol,
    testing::Values(
        VisitCase{"all_without_filter", false, {}, 0, PRO_TK_NO_ERROR, PRO_TK_NO_ERROR, PRO_TK_NO_ERROR,
                  {1, 2, 3, 4, 5}, {1, 3, 5}},
        VisitCase{"filter_skips", true, {1, 3}, 0, PRO_TK_NO_ERROR, PRO_TK_NO_ERROR, PRO_TK_NO_ERROR,
                  {2, 4, 5}, {5}},
        VisitCase{"stop_found_is_returned", true, {}, 3, PRO_TK_E_FOUND, PRO_TK_NO_ERROR, PRO_TK_E_FOUND,
                  {1, 2, 3}, {1, 3}},
        VisitCase{"stop_user_abort_is_returned", false, {}, 1, PRO_TK_USER_ABORT, PRO_TK_NO_ERROR,
                  PRO_TK_USER_ABORT, {1}, {1}},
        VisitCase{"any_stop_status_is_returned", true, {}, 5, PRO_TK_GENERAL_ERROR, PRO_TK_NO_ERROR,
                  PRO_TK_GENERAL_ERROR, {1, 2, 3, 4, 5}, {1, 3, 5}},
        VisitCase{"a_skipped_item_cannot_stop", true, {3}, 3, PRO_TK_E_FOUND, PRO_TK_NO_ERROR,
                  PRO_TK_NO_ERROR, {1, 2, 4, 5}, {1, 5}},
        // a filter's failure status is not a skip: the action runs and gets it
        VisitCase{"filter_failure_reaches_the_action", true, {}, 0, PRO_TK_NO_ERROR, PRO_TK_E_NOT_FOUND,
                  PRO_TK_NO_ERROR, {1, 2, 3, 4, 5}, {1, 3, 5}}),
    [](const testing::TestParamInfo<VisitCase> &info) { return std::string(info.param.name); });
// clang-format on

ProError take_item(ProGeomitem *item, ProError, ProAppData data)
{
    // Copies the item, so that it can be read after the visit is over.
    static_cast<std::vector<ProGeomitem> *>(data)->push_back(*item);
    // Tells a visit that reached the action from one that found nothing, which returns
    // PRO_TK_NO_ERROR.
    return PRO_TK_E_FOUND;
}

ProError skip_item(ProGeomitem *, ProAppData)
{
    return PRO_TK_CONTINUE;
}

TEST(ModelVisits, GeometryOfAFeature)
{
    load(visit_scene);
    std::vector<ProGeomitem> items;
    ProFeature csys = feature("P", 3), other = feature("P", 2), suppressed = feature("P", 4);
    EXPECT_EQ(ProFeatureGeomitemVisit(&csys, PRO_CSYS, take_item, nullptr, &items), PRO_TK_E_FOUND);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].type, PRO_CSYS);
    EXPECT_EQ(items[0].id, csys_item("P", 3).id);
    EXPECT_EQ(items[0].owner, mdl("P"));
    // This visit and the three after it must add nothing: the filter skips the item, the feature
    // has no item of the asked type, the feature is no csys, or it is suppressed. The final size
    // of 1 confirms it.
    EXPECT_EQ(ProFeatureGeomitemVisit(&csys, PRO_CSYS, take_item, skip_item, &items),
              PRO_TK_NO_ERROR);
    EXPECT_EQ(ProFeatureGeomitemVisit(&csys, PRO_FEATURE, take_item, nullptr, &items),
              PRO_TK_NO_ERROR);
    EXPECT_EQ(ProFeatureGeomitemVisit(&other, PRO_CSYS, take_item, nullptr, &items),
              PRO_TK_NO_ERROR);
    EXPECT_EQ(ProFeatureGeomitemVisit(&suppressed, PRO_CSYS, take_item, nullptr, &items),
              PRO_TK_NO_ERROR);
    EXPECT_EQ(items.size(), 1u);
}

ProError keep_csys(ProCsys csys, ProError, ProAppData data)
{
    *static_cast<ProCsys *>(data) = csys;
    // Stops at the first csys with a status that the caller can tell from a visit that found none.
    return PRO_TK_USER_ABORT;
}

TEST(ModelVisits, CsysHandleBelongsToItsModel)
{
    load(example_scene());
    ProCsys csys = nullptr;
    ASSERT_EQ(ProSolidCsysVisit(mdl("LAYOUT"), keep_csys, nullptr, &csys), PRO_TK_USER_ABORT);
    ProGeomitem item{};
    // The handle is live but of another model, hence not found; the stale one below is a bad input
    // instead.
    EXPECT_EQ(ProCsysToGeomitem(mdl("BRACKET"), csys, &item), PRO_TK_E_NOT_FOUND);
    ASSERT_EQ(ProCsysToGeomitem(mdl("LAYOUT"), csys, &item), PRO_TK_NO_ERROR);
    EXPECT_EQ(item.id, csys_item("LAYOUT", 1).id);
    // The same text is loaded again, so equal names and ids do not bring an old handle back to
    // life.
    load(example_scene());   // the handle of the earlier scene is stale now
    EXPECT_EQ(ProCsysToGeomitem(mdl("LAYOUT"), csys, &item), PRO_TK_BAD_INPUTS);
}

// Handles of an earlier scene, of another kind, null or made up: an error status, no crash.
TEST(ModelHandles, StaleForeignAndNullHandlesAreRefused)
{
    load(example_scene());
    ProMdl stale = mdl("TOP");
    load(example_scene());
    // Points at no object, so a call has to refuse it before reading through it.
    ProMdl wrong_kind = reinterpret_cast<ProMdl>(csys_item("TOP", 1).id);   // an int, not a handle
    ProValue value = nullptr;
    // A live handle of another kind: that the library handed it out is not enough, the kind has to
    // fit too.
    ASSERT_EQ(ProValueAlloc(&value), PRO_TK_NO_ERROR);
    ProMdl value_as_model = reinterpret_cast<ProMdl>(value);
    for (ProMdl bad : {stale, wrong_kind, value_as_model, static_cast<ProMdl>(nullptr)}) {
        ProMdlType type;
        ProName name;
        ProModelitem item;
        ProAsmcomppath path;
        ProIdTable ids = {2};
        // Id 2 is a component in TOP, so the owner is the only thing wrong with this feature.
        ProFeature f{PRO_FEATURE, 2, bad};
        ProMdl out;
        ProFeattype ftype;
        ProFeatStatus status;
        EXPECT_EQ(ProMdlTypeGet(bad, &type), PRO_TK_BAD_INPUTS);
        EXPECT_EQ(ProMdlNameGet(bad, name), PRO_TK_BAD_INPUTS);
        EXPECT_EQ(ProMdlToModelitem(bad, &item), PRO_TK_BAD_INPUTS);
        EXPECT_EQ(ProAsmcomppathInit(bad, ids, 1, &path), PRO_TK_BAD_INPUTS);
        EXPECT_EQ(ProAsmcompMdlGet(&f, &out), PRO_TK_BAD_INPUTS);
        EXPECT_EQ(ProFeatureTypeGet(&f, &ftype), PRO_TK_BAD_INPUTS);
        EXPECT_EQ(ProFeatureStatusGet(&f, &status), PRO_TK_BAD_INPUTS);
        EXPECT_EQ(ProModelitemNameGet(&f, name), PRO_TK_BAD_INPUTS);
        // The record is null and the action would read through it, so the refusal has to come
        // before the first item is visited.
        EXPECT_EQ(ProSolidFeatVisit(bad, feature_action, nullptr, nullptr), PRO_TK_BAD_INPUTS);
        EXPECT_EQ(ProSolidCsysVisit(bad, csys_action, nullptr, nullptr), PRO_TK_BAD_INPUTS);
        EXPECT_EQ(ProFeatureGeomitemVisit(&f, PRO_CSYS, take_item, nullptr, nullptr),
                  PRO_TK_BAD_INPUTS);
        EXPECT_EQ(ProTreetoolRefresh(bad), PRO_TK_BAD_INPUTS);
    }
    // Freed only after the loop, since the handle has to be live while it is tried as a model; the
    // refused calls must leave it usable.
    EXPECT_EQ(ProValueFree(value), PRO_TK_NO_ERROR);
}

TEST(ModelTree, RefreshSaysWhichModel)
{
    load(example_scene());
    // The whole output of the call is compared, so an extra line would fail as well as a wrong
    // name.
    std::string out =
        transcript_of([] { EXPECT_EQ(ProTreetoolRefresh(mdl("TOP")), PRO_TK_NO_ERROR); });
    EXPECT_EQ(out, "host: model tree of TOP refreshed\n");
}

}   // namespace
