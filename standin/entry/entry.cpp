// The toolkit entry: the two functions the host calls in a loaded add-in, forwarded to the
// add-in's own start-up and termination.
#include "toolkit.h"

extern "C" int app_start(int argc, char *argv[], const char *version, const char *build,
                         wchar_t error_text[80]);
extern "C" int app_stop(void);

extern "C" PRO_ENTRY int user_initialize_plus(int argc, char *argv[], const char *version,
                                              const char *build, wchar_t error_text[80])
{
    return app_start(argc, argv, version, build, error_text);
}

extern "C" PRO_ENTRY void user_terminate_plus(void)
{
    app_stop();
}
