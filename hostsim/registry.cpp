// The add-in's registration file: which library to load and where its texts are.
#include "hostsim.h"
#include "input.h"

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// value taken from the folder of the registration file at path, unless it has a root (on
// Windows also a drive or a leading backslash), on every system alike.
std::string from_folder_of(const std::string &path, const std::string &value)
{
    if (value.empty() || fs::u8path(value).has_root_path())
        return value;
#ifdef _WIN32
    size_t slash = path.find_last_of("/\\");
#else
    size_t slash = path.rfind('/');
#endif
    return (slash == std::string::npos ? "." : path.substr(0, slash)) + "/" + value;
}

}   // namespace

// `library PATH` and `text_dir PATH` lines, paths relative to the registration file; blanks
// (spaces and tabs) around each word.
Status read_registry(const std::string &path, Registry &registry)
{
    std::string text;
    if (Status read = read_input(path, text_size_cap, text); !read.is_ok())
        return Status::error("registration file " + read.message());
    std::istringstream in(text);
    in.exceptions(std::ios::badbit);   // memory that runs out ends hostsim, not the file
    registry = Registry();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string key, value;
        words >> key;
        std::getline(words >> std::ws, value);
        value.erase(value.find_last_not_of(" \t") + 1);
        if (key.empty() || key[0] == '#')
            continue;
        value = from_folder_of(path, value);
        if (key == "library")
            registry.library = value;
        else if (key == "text_dir")
            registry.text_dir = value;
        else
            return Status::error(path + ":" + std::to_string(number) + ": unknown entry " + key);
    }
    if (registry.library.empty() || registry.text_dir.empty())
        return Status::error(path + ": needs a library and a text_dir line");
    return Status();
}
