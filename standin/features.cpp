// stub
#include "session.h"

extern "C" {
PRO_API ProError ProFeatureElemtreeCreate(ProFeature */*feature*/, ProElement */*tree*/)
{
    TOOLKIT_CALL("ProFeatureElemtreeCreate");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProFeatureCreate(ProSelection /*target*/, ProElement /*tree*/, ProFeatureCreateOptions */*options*/, int /*option_count*/, ProFeature */*feature*/, ProErrorlist */*errors*/)
{
    TOOLKIT_CALL("ProFeatureCreate");
    return PRO_TK_NOT_IMPLEMENTED;
}

PRO_API ProError ProFeatureRedefine(ProAsmcomppath */*path*/, ProFeature */*feature*/, ProElement /*tree*/, ProFeatureCreateOptions */*options*/, int /*option_count*/, ProErrorlist */*errors*/)
{
    TOOLKIT_CALL("ProFeatureRedefine");
    return PRO_TK_NOT_IMPLEMENTED;
}

}
