// Text conversions through iconv, the file operations of the safe writer (mkstemp, fsync,
// rename) and the chunks of large blocks (mmap, madvise).
#ifndef _WIN32

#  include "platform.h"

#  include <dirent.h>
#  include <signal.h>
#  include <fcntl.h>
#  include <iconv.h>
#  include <sys/mman.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <cerrno>
#  include <climits>
#  include <cstdlib>
#  include <cstring>
#  include <cstdint>
#  include <map>
#  include <mutex>
#  include <new>
#  include <utility>

namespace {

// The converter from one code set to another, opened once for the whole process: opening one
// costs far more than converting a name. The table lives as long as the process (never
// destroyed, so a conversion in another object's destructor still finds it, and the
// converters stay reachable to the leak checker).
iconv_t converter(const char *to, const char *from)
{
    static auto *opened = new std::map<std::pair<std::string, std::string>, iconv_t>();
    auto it = opened->find({to, from});
    if (it == opened->end())
        it = opened->emplace(std::make_pair(to, from), iconv_open(to, from)).first;
    return it->second;
}

// Converts in to the code set `to`, putting `bad` (already in `to`) in for every input unit
// that cannot be converted; an input unit is `unit` bytes wide.
std::string convert(const char *to, const char *from, const std::string &in, size_t unit,
                    const std::string &bad)
{
    iconv_t cd = converter(to, from);
    if (cd == (iconv_t)-1)
        return std::string();
    std::string out;
    char buffer[256];
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char *dst = buffer;
        size_t room = sizeof buffer;
        size_t done = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, dst - buffer);
        if (done == (size_t)-1 && errno != E2BIG) {   // EILSEQ or EINVAL: skip one unit
            size_t skip = left < unit ? left : unit;
            src += skip;
            left -= skip;
            out += bad;
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
    return out;
}

std::string wide_bytes(const std::wstring &wide)
{
    return std::string(reinterpret_cast<const char *>(wide.data()), wide.size() * sizeof(wchar_t));
}

std::wstring bytes_wide(const std::string &bytes)
{
    std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(&wide[0], bytes.data(), wide.size() * sizeof(wchar_t));
    return wide;
}

const std::string replacement_wide = wide_bytes(L"\xFFFD");

// ASCII reads the same in EUC-JP, UTF-8 and wide text, so such text (most names) is copied
// without a converter.
template <class To, class From>
bool ascii_copy(const From &from, To &to)
{
    if (ascii_length(from.c_str()) != static_cast<long>(from.size()))
        return false;
    to.assign(from.begin(), from.end());
    return true;
}

// Narrow text of the code set `from` as wide text; an invalid byte becomes U+FFFD.
std::wstring narrow_to_wide(const char *from, const std::string &narrow)
{
    std::wstring wide;
    if (!ascii_copy(narrow, wide))
        wide = bytes_wide(convert("WCHAR_T", from, narrow, 1, replacement_wide));
    return wide;
}

// Wide text in the code set `to`; a character it has no form for becomes `bad`.
std::string wide_to_narrow(const char *to, const std::wstring &wide, const std::string &bad)
{
    std::string narrow;
    if (!ascii_copy(wide, narrow))
        narrow = convert(to, "WCHAR_T", wide_bytes(wide), sizeof(wchar_t), bad);
    return narrow;
}

}   // namespace

std::wstring euc_to_wide(const std::string &euc)
{
    return narrow_to_wide("EUC-JP", euc);
}

std::string wide_to_euc(const std::wstring &wide)
{
    return wide_to_narrow("EUC-JP", wide, "?");
}

std::wstring utf8_to_wide(const std::string &utf8)
{
    return narrow_to_wide("UTF-8", utf8);
}

std::string wide_to_utf8(const std::wstring &wide)
{
    return wide_to_narrow("UTF-8", wide, "\xEF\xBF\xBD");
}

namespace {

std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string reason()
{
    return std::strerror(errno);
}

// The descriptor a name for one of the process's own streams stands for, or -1: writing
// there must reach the stream, never replace the file it happens to be redirected to.
int own_stream(const std::string &path)
{
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        size_t n = std::strlen(prefix);
        if (path.compare(0, n, prefix) == 0 && path.size() > n &&
            path.find_first_not_of("0123456789", n) == std::string::npos && path.size() - n < 9)
            return std::atoi(path.c_str() + n);
    }
    return -1;
}

// Whether the user could open the existing file for writing, as a careful editor asks before
// replacing it (a rename needs only the folder): a regular file or a device is opened and
// closed again, a pipe only asked about (opening one waits for a reader); a socket or a block
// device is never a stream to write to.
bool can_write(const std::string &file, const struct stat &st, std::string &error)
{
    if (S_ISSOCK(st.st_mode) || S_ISBLK(st.st_mode)) {
        error = "not a file, a pipe or a character device";
        return false;
    }
    if (S_ISFIFO(st.st_mode)) {
        if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0)
            return true;
        error = reason();
        return false;
    }
    int fd = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = reason();
        return false;
    }
    close(fd);
    return true;
}

}   // namespace

bool inspect_output(const std::string &path, OutputTarget &target, std::string &error)
{
    target = OutputTarget();
    std::string file = path;
    for (int hops = 0;; ++hops) {
        target.fd = own_stream(file);
        if (target.fd >= 0) {
            target.kind = OutputTarget::Stream;
            target.file = file;
            return true;
        }
        struct stat st;
        if (lstat(file.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                error = reason();
                return false;
            }
            break;   // a new file (a dangling link makes its target)
        }
        if (!S_ISLNK(st.st_mode)) {
            target.kind = S_ISREG(st.st_mode)   ? OutputTarget::Regular
                          : S_ISDIR(st.st_mode) ? OutputTarget::Folder
                                                : OutputTarget::Stream;
            target.mode = st.st_mode & 07777;
            target.owner = st.st_uid;
            target.group = st.st_gid;
            target.file = file;
            return target.kind == OutputTarget::Folder || can_write(file, st, error);
        }
        if (hops == 40) {
            error = std::strerror(ELOOP);
            return false;
        }
        char link[PATH_MAX];
        ssize_t n = readlink(file.c_str(), link, sizeof link - 1);
        if (n < 0) {
            error = reason();
            return false;
        }
        std::string to(link, n);
        file = to[0] == '/' ? to : folder_of(file) + "/" + to;
    }
    target.file = file;
    return true;
}

std::FILE *create_temporary(const OutputTarget &target, std::string &temporary, std::string &error)
{
    const std::string &file = target.file;
    size_t slash = file.rfind('/');
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    std::string pattern =
        folder_of(file) + "/." + name + "." + std::to_string(getpid()) + ".XXXXXX";
    int fd = mkostemp(&pattern[0], O_CLOEXEC);   // O_CREAT | O_EXCL: a link is never followed
    if (fd < 0) {
        error = reason();
        return nullptr;
    }
    int mode = target.mode;
    if (mode < 0) {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // The owner where we may give it away (root), else at least the group; a change the
    // system refuses leaves the new file ours. Then the mode, which a change of owner clears.
    if (target.owner >= 0 && fchown(fd, target.owner, target.group) != 0)
        (void)!fchown(fd, -1, target.group);
    std::FILE *stream = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!stream) {
        error = reason();
        close(fd);
        unlink(pattern.c_str());
        return nullptr;
    }
    temporary = pattern;
    return stream;
}

bool sync_and_close(std::FILE *stream, std::string &error)
{
    bool ok = std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
    if (!ok)
        error = reason();
    if (std::fclose(stream) != 0 && ok) {
        error = reason();
        ok = false;
    }
    return ok;
}

bool move_into_place(const std::string &temporary, const std::string &file, std::string &error)
{
    if (rename(temporary.c_str(), file.c_str()) != 0) {
        error = reason();
        return false;
    }
    // The new name itself on the disk too; a folder that cannot be synced changes nothing.
    int folder = open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

std::FILE *open_stream(const OutputTarget &target, std::string &error)
{
    int fd = target.fd >= 0 ? fcntl(target.fd, F_DUPFD_CLOEXEC, 3)
                            : open(target.file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    std::FILE *stream = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!stream) {
        error = reason();
        if (fd >= 0)
            close(fd);
    }
    return stream;
}

void remove_file(const std::string &path)
{
    unlink(path.c_str());
}

std::vector<std::string> files_beside(const std::string &file)
{
    std::vector<std::string> names;
    DIR *folder = opendir(folder_of(file).c_str());
    if (!folder)
        return names;
    while (const dirent *entry = readdir(folder)) {
        struct stat st;
        if (fstatat(dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            names.push_back(entry->d_name);
    }
    closedir(folder);
    return names;
}

long process_id()
{
    return static_cast<long>(getpid());
}

bool process_running(long id)
{
    // EPERM: running, under another user
    return id > 0 && id <= INT_MAX && (kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM);
}

// ---- memory for large blocks ----------------------------------------------------------------

#  if defined(__SANITIZE_ADDRESS__)
#    define STANDIN_HEAP_CHUNKS 1
#  elif defined(__has_feature)
#    if __has_feature(address_sanitizer)
#      define STANDIN_HEAP_CHUNKS 1
#    endif
#  endif

#  ifdef STANDIN_HEAP_CHUNKS

void *take_chunk()
{
    return ::operator new(chunk_bytes);
}

void give_back_chunk(void *chunk)
{
    ::operator delete(chunk);
}

#  else

namespace {

// The chunks given back. Never destroyed: the models of a session, which give theirs back,
// may be destroyed after it as the process ends.
struct KeptChunks {
    std::mutex lock;
    std::vector<void *> chunks;
};

KeptChunks &kept()
{
    static KeptChunks *kept = new KeptChunks;
    return *kept;
}

}   // namespace

void *take_chunk()
{
    {
        KeptChunks &k = kept();
        std::lock_guard<std::mutex> hold(k.lock);
        if (!k.chunks.empty()) {
            void *chunk = k.chunks.back();
            k.chunks.pop_back();
            return chunk;
        }
    }
    // twice the size mapped, then what lies outside the aligned chunk unmapped
    void *mapped =
        mmap(nullptr, 2 * chunk_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(mapped);
    std::uintptr_t start = (begin + chunk_bytes - 1) & ~(std::uintptr_t(chunk_bytes) - 1);
    if (start > begin)
        munmap(mapped, start - begin);
    if (begin + 2 * chunk_bytes > start + chunk_bytes)
        munmap(reinterpret_cast<void *>(start + chunk_bytes),
               begin + 2 * chunk_bytes - start - chunk_bytes);
    void *chunk = reinterpret_cast<void *>(start);
    madvise(chunk, chunk_bytes, MADV_HUGEPAGE);   // a hint: without it, ordinary pages
    return chunk;
}

void give_back_chunk(void *chunk)
{
    KeptChunks &k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    k.chunks.push_back(chunk);
}

#  endif

#endif
