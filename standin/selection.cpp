// stub
#include "session.h"

extern "C" {
PRO_API ProError ProSelect(const char */*option*/, int /*max_count*/, ProSelection */*initial*/, ProSelFunctions */*functions*/, ProSelectionEnv /*env*/, ProSelAppAction /*actions*/, ProSelection **/*selections*/, int */*count*/)
{
    TOOLKIT_CALL("ProSelect");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProSelectionAlloc(ProAsmcomppath */*path*/, ProModelitem */*item*/, ProSelection */*selection*/)
{
    TOOLKIT_CALL("ProSelectionAlloc");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProSelectionFree(ProSelection */*selection*/)
{
    TOOLKIT_CALL("ProSelectionFree");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProSelectionAsmcomppathGet(ProSelection /*selection*/, ProAsmcomppath */*path*/)
{
    TOOLKIT_CALL("ProSelectionAsmcomppathGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProSelectionModelitemGet(ProSelection /*selection*/, ProModelitem */*item*/)
{
    TOOLKIT_CALL("ProSelectionModelitemGet");
    return PRO_TK_NOT_IMPLEMENTED;
}

}
