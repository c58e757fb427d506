// Any bytes as a scene file: the loader refuses them or takes them, and a scene it took saves
// to a text that loads back and saves to the very same text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "session.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    session() = Session();
    Status loaded =
        load_scene_text(std::string(reinterpret_cast<const char *>(data), size), "fuzz.json");
    if (!loaded.is_ok()) {
        if (loaded.message().find("fuzz.json") == std::string::npos) {
            std::fprintf(stderr, "refusal that does not name the file: %s\n",
                         loaded.message().c_str());
            std::abort();
        }
        return 0;
    }
    std::string saved = scene_text();
    if (Status again = load_scene_text(saved, "saved.json"); !again.is_ok()) {
        std::fprintf(stderr, "a saved scene does not load: %s\n%s\n", again.message().c_str(),
                     saved.c_str());
        std::abort();
    }
    if (scene_text() != saved) {
        std::fprintf(stderr, "saved again, the scene differs:\n%s\n---\n%s\n", saved.c_str(),
                     scene_text().c_str());
        std::abort();
    }
    return 0;
}
