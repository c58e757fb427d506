// scene_gen N [SEED [PACKAGED]]: writes a plant scene to standard output, the same text for the
// same arguments on every machine. The top assembly PLANT holds N components of 100 part
// models at random places and headings, then the layout component (LAYOUT, a part with N/10
// coordinate systems CS0, CS1, ...) and last the packaged component to pick (PACKAGE): the
// worst case for an add-in that visits the assembly's features in order. All N are packaged,
// or only PACKAGED of them, spread evenly, the others constrained to the layout's csys in turn
// (a batch placement's scene).
// scene_gen --layout N [SEED]: a plant of another shape, where the layout part is large and a
// third of the plant follows it. PLANT holds N components of the 100 part models, every third
// constrained to the layout part's base csys CS0 and the others packaged at random places and
// headings, and last the layout component; LAYOUT holds N/10 coordinate systems, CS1, CS2, ...
// each offset from CS0 by a random move and turn about z.
// scene_gen --layout-picks N COUNT: the acts that place COUNT packaged components of that
// plant, spread evenly over it, one after another.
// scene_gen --nested LEVELS COPIES: a scene of LEVELS assemblies A1 ... ALEVELS, each holding
// the next one COPIES times (the last holds the part P), A1 current. Shared sub-assemblies make
// it small on disk and large as occurrences: COPIES^LEVELS paths reach P.
// scene_gen --models MODELS FEATURES: MODELS part models M1 ... of FEATURES `other` features
// each (the briefest feature there is), one component of each in the assembly TOP:
// many middle-sized models, whose memory must grow with each model, not by a large block a
// model.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

const int part_models = 100;

// Uniform in [low, high): from the generator's bits alone, so every library gives the same.
double uniform(std::mt19937_64 &random, double low, double high)
{
    return low + (high - low) * static_cast<double>(random() >> 11) * 0x1p-53;
}

// A position at a random place on the plant floor, turned about z by a random heading.
void position(std::mt19937_64 &random, double size)
{
    double x = uniform(random, -size, size), y = uniform(random, -size, size),
           z = uniform(random, 0, 3000), heading = uniform(random, 0, 2 * M_PI);
    double c = std::cos(heading), s = std::sin(heading);
    std::printf("\"position\": {\"origin\": [%.3f, %.3f, %.3f], \"x_axis\": [%.17g, %.17g, 0], "
                "\"y_axis\": [%.17g, %.17g, 0]}",
                x, y, z, c, s, -s, c);
}

void part(const char *name, const std::string &features, bool last = false)
{
    std::printf("    {\"name\": \"%s\", \"type\": \"part\", \"features\": [\n%s]}%s\n", name,
                features.c_str(), last ? "" : ",");
}

// A count or seed argument: decimal digits alone, at most 100,000,000.
bool count(const char *text, long long &value)
{
    char *end = nullptr;
    value = std::strtoll(text, &end, 10);
    return *text >= '0' && *text <= '9' && !*end && value <= 100000000;
}

// The scene's opening and the 100 part models every plant places.
void plant_start()
{
    std::printf("{\n  \"current\": \"PLANT\",\n  \"models\": [\n");
    for (int p = 0; p < part_models; ++p) {
        char name[16];
        std::snprintf(name, sizeof name, "P%03d", p);
        part(name, "      {\"type\": \"csys\", \"name\": \"CS0\"},\n"
                   "      {\"type\": \"other\", \"name\": \"EXTRUDE1\"},\n"
                   "      {\"type\": \"other\", \"name\": \"HOLE1\"}\n    ");
    }
}

int finish()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

double plant_size(long long n)
{
    return 10 * std::sqrt(static_cast<double>(n) + 1) * 100;   // about 10 m² a component
}

// In the layout plant, component i (feature id i + 1) is constrained when i % 3 == 0.
bool layout_plant_constrained(long long i)
{
    return i % 3 == 0;
}

int layout_plant(long long n, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    double size = plant_size(n);
    plant_start();
    std::printf("    {\"name\": \"LAYOUT\", \"type\": \"part\", \"features\": [\n"
                "      {\"type\": \"csys\", \"name\": \"CS0\"}");
    long long csys = std::max(1LL, n / 10);
    for (long long i = 1; i < csys; ++i) {
        double x = uniform(random, -size, size), y = uniform(random, -size, size),
               z = uniform(random, 0, 3000), turn = uniform(random, -180, 180);
        std::printf(",\n      {\"type\": \"csys\", \"name\": \"CS%lld\", \"offset\": {\"from\": "
                    "\"CS0\", \"moves\": [{\"move_x\": %.3f}, {\"move_y\": %.3f}, "
                    "{\"move_z\": %.3f}, {\"rotate_z\": %.3f}]}}",
                    i, x, y, z, turn);
    }
    std::printf("\n    ]},\n");

    std::printf("    {\"name\": \"PLANT\", \"type\": \"assembly\", \"features\": [\n");
    for (long long i = 0; i < n; ++i) {
        std::printf("      {\"type\": \"component\", \"model\": \"P%03d\", ",
                    static_cast<int>(random() % part_models));
        if (layout_plant_constrained(i))   // the layout component is #N+1
            std::printf("\"constraints\": [{\"type\": \"csys\", \"component_csys\": \"CS0\", "
                        "\"assembly_csys\": {\"path\": [\"#%lld\"], \"csys\": \"CS0\"}}]",
                        n + 1);
        else
            position(random, size);
        std::printf("},\n");
    }
    std::printf("      {\"type\": \"component\", \"model\": \"LAYOUT\"}\n    ]}\n  ]\n}\n");
    return finish();
}

// The acts of count placements in the layout plant of n components: each picks by id the first
// packaged component at or after an even step through the assembly.
int layout_picks(long long n, long long count)
{
    for (long long k = 0; k < count; ++k) {
        long long i = k * n / count;
        while (i < n && layout_plant_constrained(i))
            ++i;
        if (i < n)
            std::printf("menu 拘束配置.\npick #%lld\n", i + 1);
    }
    return finish();
}

int nested(int levels, int copies)
{
    std::printf("{\n  \"current\": \"A1\",\n  \"models\": [\n");
    std::printf("    {\"name\": \"P\", \"type\": \"part\", \"features\": [{\"type\": \"csys\", "
                "\"name\": \"CS0\"}]}");
    for (int i = levels; i >= 1; i--) {
        std::string inner = i == levels ? "P" : "A" + std::to_string(i + 1);
        std::printf(",\n    {\"name\": \"A%d\", \"type\": \"assembly\", \"features\": [", i);
        for (int c = 0; c < copies; c++)
            std::printf("%s{\"type\": \"component\", \"model\": \"%s\", \"position\": {\"origin\": "
                        "[%d, 1, 0], \"x_axis\": [1, 0, 0], \"y_axis\": [0, 1, 0]}}",
                        c ? ", " : "", inner.c_str(), 10 * c);
        std::printf("]}");
    }
    std::printf("\n  ]\n}\n");
    return finish();
}

int many_models(long long models, long long features)
{
    std::printf("{\n  \"current\": \"TOP\",\n  \"models\": [\n");
    for (long long m = 1; m <= models; ++m) {
        std::printf("    {\"name\": \"M%lld\", \"type\": \"part\", \"features\": [", m);
        for (long long f = 0; f < features; ++f)
            std::printf("%s{\"type\":\"other\"}", f ? "," : "");
        std::printf("]},\n");
    }
    std::printf("    {\"name\": \"TOP\", \"type\": \"assembly\", \"features\": [\n");
    for (long long m = 1; m <= models; ++m)
        std::printf("      {\"type\": \"component\", \"model\": \"M%lld\", \"position\": "
                    "{\"origin\": [%lld, 0, 0], \"x_axis\": [1, 0, 0], \"y_axis\": [0, 1, 0]}}%s\n",
                    m, 100 * m, m < models ? "," : "");
    std::printf("    ]}\n  ]\n}\n");
    return finish();
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--models") {
        long long models = -1, features = -1;
        if (!count(argv[2], models) || !count(argv[3], features) || models < 1) {
            std::fprintf(stderr, "usage: scene_gen --models MODELS FEATURES  (MODELS from 1)\n");
            return 2;
        }
        return many_models(models, features);
    }
    if (argc == 4 && std::string(argv[1]) == "--nested") {
        int levels = std::atoi(argv[2]), copies = std::atoi(argv[3]);
        if (levels < 1 || copies < 1) {
            std::fprintf(stderr, "usage: scene_gen --nested LEVELS COPIES  (each from 1)\n");
            return 2;
        }
        return nested(levels, copies);
    }
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--layout" || mode == "--layout-picks") {
        long long n = -1, second = mode == "--layout" ? 1 : -1;
        if (argc < 3 || argc > 4 || !count(argv[2], n) || (argc == 4 && !count(argv[3], second)) ||
            second < 0) {
            std::fprintf(stderr, "usage: scene_gen --layout N [SEED] | --layout-picks N COUNT  "
                                 "(N components, 0 to 100000000)\n");
            return 2;
        }
        return mode == "--layout" ? layout_plant(n, static_cast<std::uint64_t>(second))
                                  : layout_picks(n, second);
    }
    char *end = nullptr;
    long long n = argc > 1 ? std::strtoll(argv[1], &end, 10) : -1;
    long long packaged = argc > 3 ? std::strtoll(argv[3], nullptr, 10) : n;
    if (argc < 2 || argc > 4 || *end || n < 0 || n > 100000000 || packaged < 0 || packaged > n) {
        std::fprintf(stderr, "usage: scene_gen N [SEED [PACKAGED]]  (N components, 0 to "
                             "100000000, PACKAGED of them packaged, 0 to N)\n");
        return 2;
    }
    std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    long long every = packaged > 0 ? n / packaged : 1;   // one packaged in every `every`
    std::mt19937_64 random(seed);
    double size = plant_size(n);

    plant_start();
    part("PACKAGE", "      {\"type\": \"csys\", \"name\": \"CS0\"}\n    ");

    std::printf("    {\"name\": \"LAYOUT\", \"type\": \"part\", \"features\": [\n");
    long long csys = std::max(1LL, n / 10);
    for (long long i = 0; i < csys; ++i) {
        std::printf("      {\"type\": \"csys\", \"name\": \"CS%lld\"", i);
        if (i > 0) {
            std::printf(", ");
            position(random, size);
        }
        std::printf("}%s\n", i + 1 < csys ? "," : "");
    }
    std::printf("    ]},\n");

    std::printf("    {\"name\": \"PLANT\", \"type\": \"assembly\", \"features\": [\n");
    for (long long i = 0; i < n; ++i) {
        std::printf("      {\"type\": \"component\", \"model\": \"P%03d\", ",
                    static_cast<int>(random() % part_models));
        if (packaged > 0 && i % every == 0 && i / every < packaged)
            position(random, size);
        else   // features are numbered in order: the layout component is #N+1
            std::printf("\"constraints\": [{\"type\": \"csys\", \"component_csys\": \"CS0\", "
                        "\"assembly_csys\": {\"path\": [\"#%lld\"], \"csys\": \"CS%lld\"}}]",
                        n + 1, i % csys);
        std::printf("},\n");
    }
    std::printf("      {\"type\": \"component\", \"model\": \"LAYOUT\"},\n"
                "      {\"type\": \"component\", \"model\": \"PACKAGE\", ");
    position(random, size);
    std::printf("}\n    ]}\n  ]\n}\n");
    return finish();
}
