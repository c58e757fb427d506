// Reading the files hostsim and the stand-in are given: what kind of file each is, and its text.
#include "input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

bool check_input(const std::string &path, std::string &error)
{
    if (path == "-")
        return true;
    // stat follows symbolic links, so a link is judged by its target, and a dangling one fails
    // here with the system's reason.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "it is a folder";
        return false;
    }
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
        error = "not a file, a pipe or a character device";
        return false;
    }
    return true;
}

void drop_byte_order_mark(std::string &text)
{
    // Text shorter than three bytes, empty text included, compares unequal and stays as it is.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
}

bool read_input(const std::string &path, std::size_t cap, std::string &content,
                std::string &error)
{
    auto refused = [&](const std::string &why) {
        error = path + ": cannot be read: " + why;
        return false;
    };
    std::string why;
    if (!check_input(path, why))
        return refused(why);
    std::ifstream file;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file)
            return refused(std::strerror(errno));
    }
    std::istream &in = path == "-" ? std::cin : file;
    content.clear();
    char chunk[1 << 16];
    // The last chunk is usually short, which makes read fail, so gcount keeps the loop going for
    // it: 70000 bytes arrive as 65536, then 4464, then 0, which ends it.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        std::size_t got = static_cast<std::size_t>(in.gcount());
        if (const void *nul = std::memchr(chunk, '\0', got)) {
            std::size_t at = content.size() + (static_cast<const char *>(nul) - chunk);
            content.append(chunk, got);
            std::size_t line = 1;
            for (std::size_t i = 0; i < at; ++i)
                line += content[i] == '\n';
            return refused("line " + std::to_string(line) + " holds a NUL byte; not a text file");
        }
        // Subtracting cannot wrap, because content never exceeds cap here. With cap 10 and 8 bytes
        // held, 2 more pass and 3 are refused.
        if (got > cap - content.size())
            return refused("it holds more than " + std::to_string(cap) +
                           " bytes, the most it may hold");
        content.append(chunk, got);
    }
    // Reaching the end also sets the fail state, so only bad() tells a real read error from a
    // normal finish.
    if (in.bad())
        return refused("a read failed");
    drop_byte_order_mark(content);
    return true;
}
