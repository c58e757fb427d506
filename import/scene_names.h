// Names from a STEP file made valid scene names: no control characters, no leading '#' (the
// scene's "#ID" reference form), none of a pick path's marks ('/', '[', ']') nor a blank at
// either end, characters EUC-JP cannot hold replaced, at most 31 bytes in EUC-JP; model names
// upper-cased and made unique.
#ifndef IMPORT_SCENE_NAMES_H
#define IMPORT_SCENE_NAMES_H

#include <cstddef>
#include <string>
#include <unordered_set>

const std::size_t name_bytes = 31;   // in EUC-JP, as the add-in's 32-byte fields hold them

// text (UTF-8) as a valid name: each character that is a control character, a pick path's
// mark or has no EUC-JP form becomes '_', as do a leading '#' and a blank at either end; cut at a
// character boundary to at most `bytes` EUC-JP bytes. Empty when text is.
std::string valid_name(const std::string &text, std::size_t bytes = name_bytes);

// Model names handed out once each, ASCII case ignored as scenes compare them.
class ModelNames {
public:
    // Takes name as it is; false when it is not a valid name or is taken.
    bool reserve(const std::string &name);
    // The valid, upper-cased form of text (fallback when that is empty); when another model
    // has it, the first free form with a suffix "_2", "_3", ...
    std::string claim(const std::string &text, const std::string &fallback);

private:
    std::unordered_set<std::string> taken_;   // upper-cased
};

#endif
