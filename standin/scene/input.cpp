// Reading the files hostsim and the stand-in are given: what kind of file each is, and its text.
#include "input.h"
#include "progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The line breaks in [begin, end): memchr from one to the next, which the C library does many
// bytes at a time (a count byte by byte was a twentieth of a large load's instructions).
long long line_breaks(const char *begin, const char *end)
{
    long long n = 0;
    while (const void *at = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin))) {
        ++n;
        begin = static_cast<const char *>(at) + 1;
    }
    return n;
}

}   // namespace

Status check_input(const std::string &path, Env &env, bool *regular)
{
    bool is_regular = false;
    Status checked = path == "-" ? Status() : env.inspect_input(path, is_regular);
    if (regular)
        *regular = is_regular;
    return checked;
}

Status open_input(const std::string &path, std::FILE *&stream, Env &env)
{
    if (path == "-") {
        stream = stdin;
        return Status();
    }
    Status opened = env.open_input(path, stream);
    return opened.is_ok() ? opened : Status::error(path + ": cannot be read: " + opened.message());
}

void drop_byte_order_mark(std::string &text)
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
}

TextInput::TextInput(std::FILE *file, std::size_t cap, Progress *progress)
    : file_(file), cap_(cap), progress_(progress),
      buffer_(progress ? std::size_t(1) << 20 : std::size_t(1) << 16)
{
    // The size only tells the progress: a pipe, which cannot seek, has none.
    if (progress && std::fseek(file, 0, SEEK_END) == 0) {
        size_ = static_cast<double>(std::ftell(file));
        std::rewind(file);
    }
}

TextInput::int_type TextInput::underflow()
{
    std::size_t n = refusal_.empty() ? std::fread(buffer_.data(), 1, buffer_.size(), file_) : 0;
    if (n == 0) {
        if (refusal_.empty() && std::ferror(file_))
            refusal_ = "a read failed";
        return traits_type::eof();
    }
    char *begin = buffer_.data(), *end = begin + n;
    if (char *nul = static_cast<char *>(std::memchr(begin, '\0', n))) {
        refusal_ = "line " + std::to_string(lines_ + 1 + line_breaks(begin, nul)) +
                   " holds a NUL byte; not a text file";
        return traits_type::eof();
    }
    if (n > cap_ - read_) {
        refusal_ = "it holds more than " + std::to_string(cap_) + " bytes, the most it may hold";
        return traits_type::eof();
    }
    if (read_ == 0 && n >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
        begin += 3;
    read_ += n;
    lines_ += line_breaks(begin, end);
    if (progress_)
        progress_->at(static_cast<double>(read_), size_);
    setg(begin, begin, end);
    if (begin == end)
        return underflow();
    return traits_type::to_int_type(*begin);
}

Status read_input(const std::string &path, std::size_t cap, std::string &content, Env &env)
{
    Status checked = check_input(path, env);
    if (!checked.is_ok())
        return Status::error(path + ": cannot be read: " + checked.message());
    std::FILE *file = nullptr;
    Status opened = open_input(path, file, env);
    if (!opened.is_ok())
        return opened;
    TextInput input(file, cap);
    content.assign(std::istreambuf_iterator<char>(&input), std::istreambuf_iterator<char>());
    if (file != stdin)
        std::fclose(file);
    if (!input.refusal().empty())
        return Status::error(path + ": cannot be read: " + input.refusal());
    return Status();
}
