// stub
#include "session.h"

extern "C" {
// Like the other functions in this block, it gives its own name to TOOLKIT_CALL and answers
// PRO_TK_NOT_IMPLEMENTED. The parameter names are commented out because the bodies read none of
// them. *element keeps whatever the caller had in it, so a caller must look at the status before
// using the handle.
PRO_API ProError ProElementAlloc(ProElemId /*id*/, ProElement */*element*/)
{
    TOOLKIT_CALL("ProElementAlloc");
    return PRO_TK_NOT_IMPLEMENTED;
}

// The handle behind the pointer is neither released nor cleared: *element holds the same value
// after the call as before it.
PRO_API ProError ProElementFree(ProElement */*element*/)
{
    TOOLKIT_CALL("ProElementFree");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProElemtreeElementAdd(ProElement /*parent*/, ProElempath /*path*/, ProElement /*child*/)
{
    TOOLKIT_CALL("ProElemtreeElementAdd");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProElemtreeElementGet(ProElement /*tree*/, ProElempath /*path*/, ProElement */*element*/)
{
    TOOLKIT_CALL("ProElemtreeElementGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProElementValueSet(ProElement /*element*/, ProValue /*value*/)
{
    TOOLKIT_CALL("ProElementValueSet");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProElementValueGet(ProElement /*element*/, ProValue */*value*/)
{
    TOOLKIT_CALL("ProElementValueGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProValueAlloc(ProValue */*value*/)
{
    TOOLKIT_CALL("ProValueAlloc");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProValueFree(ProValue /*value*/)
{
    TOOLKIT_CALL("ProValueFree");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProValueDataSet(ProValue /*value*/, ProValueData */*data*/)
{
    TOOLKIT_CALL("ProValueDataSet");
    return PRO_TK_NOT_IMPLEMENTED;
}

// *data is left as the caller set it up, so its fields mean nothing new under this status.
PRO_API ProError ProValueDataGet(ProValue /*value*/, ProValueData */*data*/)
{
    TOOLKIT_CALL("ProValueDataGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProElempathAlloc(ProElempath */*path*/)
{
    TOOLKIT_CALL("ProElempathAlloc");
    return PRO_TK_NOT_IMPLEMENTED;
}

// items and count are not looked at, so a null array or a count of zero gets the same answer as a
// filled one.
PRO_API ProError ProElempathDataSet(ProElempath /*path*/, ProElempathItem */*items*/, int /*count*/)
{
    TOOLKIT_CALL("ProElempathDataSet");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProElempathFree(ProElempath */*path*/)
{
    TOOLKIT_CALL("ProElempathFree");
    return PRO_TK_NOT_IMPLEMENTED;
}

}
