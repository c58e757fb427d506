// stub
#include "session.h"

extern "C" {
// *model is not written, so the caller must test the status before it uses the handle. The same
// holds for the other functions of this block that take an output pointer.
PRO_API ProError ProMdlCurrentGet(ProMdl */*model*/)
{
    TOOLKIT_CALL("ProMdlCurrentGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProMdlTypeGet(ProMdl /*model*/, ProMdlType */*type*/)
{
    TOOLKIT_CALL("ProMdlTypeGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

// The name buffer gets no text and no terminator; under this status it must not be read as a
// string.
PRO_API ProError ProMdlNameGet(ProMdl /*model*/, ProName /*name*/)
{
    TOOLKIT_CALL("ProMdlNameGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProMdlInit(const wchar_t */*name*/, ProMdlType /*type*/, ProMdl */*model*/)
{
    TOOLKIT_CALL("ProMdlInit");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProMdlToModelitem(ProMdl /*model*/, ProModelitem */*item*/)
{
    TOOLKIT_CALL("ProMdlToModelitem");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProModelitemNameGet(ProModelitem */*item*/, ProName /*name*/)
{
    TOOLKIT_CALL("ProModelitemNameGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

// path is not filled in, and ids is not read whatever count says.
PRO_API ProError ProAsmcomppathInit(ProSolid /*owner*/, ProIdTable /*ids*/, int /*count*/, ProAsmcomppath */*path*/)
{
    TOOLKIT_CALL("ProAsmcomppathInit");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProAsmcompMdlGet(ProAsmcomp */*component*/, ProMdl */*model*/)
{
    TOOLKIT_CALL("ProAsmcompMdlGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

// Neither action nor filter is called, so a caller that gathers features through data finds it
// just as it was before the call.
PRO_API ProError ProSolidFeatVisit(ProSolid /*solid*/, ProFeatureVisitAction /*action*/, ProFeatureFilterAction /*filter*/, ProAppData /*data*/)
{
    TOOLKIT_CALL("ProSolidFeatVisit");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProSolidCsysVisit(ProSolid /*solid*/, ProCsysVisitAction /*action*/, ProCsysFilterAction /*filter*/, ProAppData /*data*/)
{
    TOOLKIT_CALL("ProSolidCsysVisit");
    return PRO_TK_NOT_IMPLEMENTED;
}

// As with the solid visits, no callback runs and the status is the only result.
PRO_API ProError ProFeatureGeomitemVisit(ProFeature */*feature*/, ProType /*item_type*/, ProGeomitemAction /*action*/, ProGeomitemFilter /*filter*/, ProAppData /*data*/)
{
    TOOLKIT_CALL("ProFeatureGeomitemVisit");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProFeatureTypeGet(ProFeature */*feature*/, ProFeattype */*type*/)
{
    TOOLKIT_CALL("ProFeatureTypeGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

// *status stays unchanged, so a value the caller put there beforehand must not be taken for the
// feature's state.
PRO_API ProError ProFeatureStatusGet(ProFeature */*feature*/, ProFeatStatus */*status*/)
{
    TOOLKIT_CALL("ProFeatureStatusGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProCsysToGeomitem(ProSolid /*owner*/, ProCsys /*csys*/, ProGeomitem */*item*/)
{
    TOOLKIT_CALL("ProCsysToGeomitem");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProTreetoolRefresh(ProMdl /*model*/)
{
    TOOLKIT_CALL("ProTreetoolRefresh");
    return PRO_TK_NOT_IMPLEMENTED;
}

}
// The path is ignored and the answer is fixed: e is overwritten and false returned, as in the next
// two functions. Callers get their reason from e.
bool load_scene(const std::string &, std::string &e) { e = "not yet"; return false; }
bool save_scene(const std::string &, std::string &e) { e = "not yet"; return false; }
bool make_current(const std::string &, std::string &e) { e = "not yet"; return false; }
// A constant: nothing is counted, so the result does not depend on what the add-in allocated or
// freed.
PRO_API int report_alive_objects() { return 0; }
