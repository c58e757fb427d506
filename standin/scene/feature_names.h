// Names within a scene's models, for the reader and the writer of scene files.
#ifndef STANDIN_FEATURE_NAMES_H
#define STANDIN_FEATURE_NAMES_H

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model.h"

// Per model, the first csys of each name and the first active component of each model, made
// when first asked for so that every reference by name is found in constant time.
class Names {
public:
    explicit Names(const ModelState &state) : state_(state), tables_(state.models.size()) {}

    int csys(const Model &model, const std::string &name)
    {
        return find(tables(model).csys, upper_ascii(name));
    }
    int component(const Model &model, std::size_t placed)
    {
        return find(tables(model).component, placed);
    }

private:
    struct Tables {
        std::unordered_map<std::string, int> csys;
        std::unordered_map<std::size_t, int> component;
    };
    const ModelState &state_;
    std::vector<std::unique_ptr<Tables>> tables_;

    template <class Map, class Key>
    static int find(const Map &map, const Key &key)
    {
        auto it = map.find(key);
        return it == map.end() ? 0 : it->second;
    }

    const Tables &tables(const Model &model)
    {
        std::unique_ptr<Tables> &t =
            tables_[static_cast<std::size_t>(&model - state_.models.data())];
        if (!t) {
            t = std::make_unique<Tables>();
            for (const Feature &f : model.features) {
                if (f.kind == FeatureKind::Csys && f.has_name())
                    t->csys.emplace(upper_ascii(f.name()), f.id);
                if (f.kind == FeatureKind::Component && !f.suppressed)
                    t->component.emplace(f.model(), f.id);
            }
        }
        return *t;
    }
};

#endif
