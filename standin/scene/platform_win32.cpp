// Text conversions through the Windows code-page functions. EUC-JP is code page 20932, which
// writes a JIS X 0212 character in two bytes (the second with its high bit clear) instead of
// EUC-JP's SS3 and two bytes: the conversions below translate between the two forms. wchar_t
// is 16 bits here: characters beyond U+FFFF are surrogate pairs. Each text is converted one
// character at a time so that a bad input unit is replaced exactly as the iconv build replaces
// it: one U+FFFD (or '?') per unit skipped. A file is replaced with MoveFileExW, which unlike a
// rename replaces an existing file.
#ifdef _WIN32

#  include "platform.h"

#  include <windows.h>

#  include <fcntl.h>
#  include <io.h>
#  include <cstdio>
#  include <cstdlib>
#  include <new>

namespace {

const UINT euc_jp = 20932;
const unsigned char ss2 = 0x8E, ss3 = 0x8F;

bool euc_byte(unsigned char b)
{
    return b >= 0xA1 && b <= 0xFE;
}

// The character of EUC-JP text at `at`: its length (0 for a byte that never starts one) and
// in `form` its bytes as code page 20932 takes them. SS2 and a half-width kana, SS3 and two
// JIS X 0212 bytes, two JIS X 0208 bytes, or one byte (ASCII and C1 controls).
size_t euc_char(const std::string &in, size_t at, std::string &form)
{
    unsigned char lead = static_cast<unsigned char>(in[at]);
    size_t n = lead == ss3                     ? 3
               : lead == ss2 || euc_byte(lead) ? 2
               : lead == 0xA0 || lead == 0xFF  ? 0
                                               : 1;
    if (n == 0 || at + n > in.size())
        return n;
    form = in.substr(at, n);
    if (lead == ss3) {
        if (!euc_byte(form[1]) || !euc_byte(form[2]))
            return 0;
        form = {form[1], static_cast<char>(form[2] & 0x7F)};
    }
    return n;
}

size_t utf8_char(const std::string &in, size_t at, std::string &form)
{
    unsigned char lead = static_cast<unsigned char>(in[at]);
    size_t n = lead < 0x80                    ? 1
               : lead >= 0xC2 && lead <= 0xDF ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;   // a continuation byte or never a lead
    if (n > 0 && at + n <= in.size())
        form = in.substr(at, n);
    return n;
}

// Narrow to wide, one character at a time; a character the code page refuses becomes
// U+FFFD and decoding goes on at its second byte.
std::wstring to_wide(UINT code_page, const std::string &in,
                     size_t (*next_char)(const std::string &, size_t, std::string &))
{
    std::wstring out;
    size_t at = 0;
    while (at < in.size()) {
        std::string form;
        size_t n = next_char(in, at, form);
        wchar_t units[2];
        int made = 0;
        if (n > 0 && at + n <= in.size())
            made = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, form.data(),
                                       static_cast<int>(form.size()), units, 2);
        if (made > 0) {
            out.append(units, made);
            at += n;
        } else {
            out += L'\xFFFD';
            at += 1;
        }
    }
    return out;
}

// Wide to narrow, one character (a BMP unit or a surrogate pair) at a time; a character the
// code page has no form for, and a lone surrogate, becomes `bad`.
std::string from_wide(UINT code_page, const std::wstring &in, const std::string &bad)
{
    std::string out;
    size_t at = 0;
    while (at < in.size()) {
        bool pair = IS_HIGH_SURROGATE(in[at]) && at + 1 < in.size() && IS_LOW_SURROGATE(in[at + 1]);
        int n = pair ? 2 : 1;
        unsigned char bytes[8];
        int made = 0;
        if (pair || !(in[at] >= 0xD800 && in[at] <= 0xDFFF)) {
            BOOL used_default = FALSE;
            char *dest = reinterpret_cast<char *>(bytes);
            if (code_page == CP_UTF8)
                made = WideCharToMultiByte(code_page, WC_ERR_INVALID_CHARS, in.data() + at, n, dest,
                                           sizeof bytes, nullptr, nullptr);
            else
                made = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, in.data() + at, n, dest,
                                           sizeof bytes, nullptr, &used_default);
            if (used_default)
                made = 0;
        }
        if (made <= 0)
            out += bad;
        else if (code_page == euc_jp && made == 2 && bytes[1] < 0x80)   // JIS X 0212
            out += {static_cast<char>(ss3), static_cast<char>(bytes[0]),
                    static_cast<char>(bytes[1] | 0x80)};
        else
            out.append(reinterpret_cast<char *>(bytes), made);
        at += n;
    }
    return out;
}

std::string folder_of(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}   // namespace

std::wstring path_wide(const std::string &path)
{
    std::wstring wide = utf8_to_wide(path);
    for (wchar_t &c : wide)
        if (c == L'/')
            c = L'\\';
    return wide;
}

std::string system_reason(unsigned long code)
{
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string reason = text;
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(code) : reason;
}

std::wstring euc_to_wide(const std::string &euc)
{
    return to_wide(euc_jp, euc, euc_char);
}

std::string wide_to_euc(const std::wstring &wide)
{
    return from_wide(euc_jp, wide, "?");
}

std::wstring utf8_to_wide(const std::string &utf8)
{
    return to_wide(CP_UTF8, utf8, utf8_char);
}

std::string wide_to_utf8(const std::wstring &wide)
{
    return from_wide(CP_UTF8, wide, "\xEF\xBF\xBD");
}

bool inspect_output(const std::string &path, OutputTarget &target, std::string &error)
{
    target = OutputTarget();
    target.file = path;
    DWORD attributes = GetFileAttributesW(path_wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND)
            return true;
        // a device name (NUL, CON) has no attributes: it opens as a stream
        HANDLE h =
            CreateFileW(path_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            error = system_reason(code);
            return false;
        }
        bool disk = GetFileType(h) == FILE_TYPE_DISK;
        CloseHandle(h);
        if (disk) {
            error = system_reason(code);
            return false;
        }
        target.kind = OutputTarget::Stream;
        return true;
    }
    target.kind =
        attributes & FILE_ATTRIBUTE_DIRECTORY ? OutputTarget::Folder : OutputTarget::Regular;
    if (target.kind == OutputTarget::Folder)
        return true;
    // a file the user could not open for writing is not replaced either (a read-only one)
    HANDLE h = CreateFileW(path_wide(path).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = system_reason(GetLastError());
        return false;
    }
    CloseHandle(h);
    return true;
}

std::FILE *create_temporary(const OutputTarget &target, std::string &temporary, std::string &error)
{
    // the new file's attributes are the folder's defaults
    const std::string &file = target.file;
    size_t slash = file.find_last_of("/\\");
    std::string base = folder_of(file) + "/." +
                       file.substr(slash == std::string::npos ? 0 : slash + 1) + "." +
                       std::to_string(GetCurrentProcessId());
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        unsigned long long tag = now.QuadPart ^ (unsigned long long)GetCurrentProcessId() << 32 ^
                                 ++counter * 0x9E3779B97F4A7C15ull;
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx", tag & 0xFFFFFFFFFFFFull);
        std::string name = base + suffix;
        // CREATE_NEW fails on any name already there, a link included
        HANDLE h = CreateFileW(path_wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
                continue;
            error = system_reason(code);
            return nullptr;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
        std::FILE *stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
        if (!stream) {
            error = "cannot open a stream on a new file";
            if (fd >= 0)
                _close(fd);
            else
                CloseHandle(h);
            DeleteFileW(path_wide(name).c_str());
            return nullptr;
        }
        temporary = name;
        return stream;
    }
    error = system_reason(ERROR_FILE_EXISTS);
    return nullptr;
}

bool sync_and_close(std::FILE *stream, std::string &error)
{
    bool ok = std::fflush(stream) == 0;
    if (!ok)
        error = "cannot write";
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (ok && !FlushFileBuffers(h)) {
        error = system_reason(GetLastError());
        ok = false;
    }
    if (std::fclose(stream) != 0 && ok) {
        error = "cannot close";
        ok = false;
    }
    return ok;
}

bool move_into_place(const std::string &temporary, const std::string &file, std::string &error)
{
    if (!MoveFileExW(path_wide(temporary).c_str(), path_wide(file).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = system_reason(GetLastError());
        return false;
    }
    return true;
}

std::FILE *open_stream(const OutputTarget &target, std::string &error)
{
    std::FILE *stream = nullptr;
    if (target.fd >= 0) {
        int fd = _dup(target.fd);
        if (fd >= 0)
            _setmode(fd, _O_BINARY);
        stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
        if (!stream && fd >= 0)
            _close(fd);
    } else {
        stream = _wfopen(path_wide(target.file).c_str(), L"wb");
    }
    if (!stream)
        error = system_reason(GetLastError());
    return stream;
}

void remove_file(const std::string &path)
{
    DeleteFileW(path_wide(path).c_str());
}

std::vector<std::string> files_beside(const std::string &file)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path_wide(folder_of(file) + "/*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            names.push_back(wide_to_utf8(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

long process_id()
{
    return static_cast<long>(GetCurrentProcessId());
}

bool process_running(long id)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;   // there, but another user's
    DWORD code = 0;
    bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// Large blocks' chunks are ordinary heap memory here.
void *take_chunk()
{
    return ::operator new(chunk_bytes);
}

void give_back_chunk(void *chunk)
{
    ::operator delete(chunk);
}

#endif
