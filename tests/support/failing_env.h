// A file system that fails one chosen call: the n-th call (counted from 1) of any kind, or the
// n-th call of one kind; every other call goes to the real one. The reads and writes of a
// stream it hands out are calls too (a stream of its own over the real one, fopencookie): each
// time the C library reads or writes a buffer's worth. A failed call does nothing and answers
// the failure a system would: a status naming the call, or for a read or a write the stream's
// error with errno EIO. So a test runs a save or a load once to count its calls, then once for
// each call failed, and looks at what was left behind.
//
//     FailingEnv env;
//     env.fail_call(3);                              // or env.fail_call(1, FailingEnv::Write)
//     EXPECT_FALSE(save_scene(models, path, env).is_ok());
//     EXPECT_TRUE(env.failed());
#ifndef TESTS_FAILING_ENV_H
#define TESTS_FAILING_ENV_H

#ifndef _GNU_SOURCE
#  define _GNU_SOURCE 1
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "env.h"

class FailingEnv : public Env {
public:
    enum Kind {
        InspectInput,
        OpenInput,
        Read,
        InspectOutput,
        CreateTemporary,
        Write,
        SyncAndClose,
        MoveIntoPlace,
        OpenStream,
        ListFolder,
        Any
    };
    static const char *name(Kind kind)
    {
        static const char *const names[] = {"inspect_input",   "open_input",       "read",
                                            "inspect_output",  "create_temporary", "write",
                                            "sync_and_close",  "move_into_place",  "open_stream",
                                            "list_folder",     "any"};
        return names[kind];
    }
    // The reason a failed call (other than a read or a write) answers.
    static std::string reason(Kind kind) { return std::string("injected failure of ") + name(kind); }

    explicit FailingEnv(Env &base = system_env()) : base_(base) {}

    // Fails the n-th call of kind from now on (n from 1; 0: none, only count).
    void fail_call(long n, Kind kind = Any)
    {
        planned_ = n;
        planned_kind_ = kind;
        failed_ = false;
        calls_.clear();
    }
    // The calls made so far, in order; whether the planned failure came.
    const std::vector<Kind> &calls() const { return calls_; }
    bool failed() const { return failed_; }

    Status inspect_input(const std::string &path, bool &regular) override
    {
        return fails(InspectInput) ? Status::error(reason(InspectInput))
                                   : base_.inspect_input(path, regular);
    }
    Status open_input(const std::string &path, std::FILE *&stream) override
    {
        if (fails(OpenInput))
            return Status::error(reason(OpenInput));
        Status opened = base_.open_input(path, stream);
        return opened.is_ok() ? wrap(stream, "rb") : opened;
    }
    // What a path is answers as the real one: a folder that is there but cannot be listed is
    // the failure a system gives.
    bool exists(const std::string &path) override { return base_.exists(path); }
    bool is_folder(const std::string &path) override { return base_.is_folder(path); }
    Status list_folder(const std::string &path, std::vector<FolderEntry> &entries) override
    {
        return fails(ListFolder) ? Status::error(reason(ListFolder))
                                 : base_.list_folder(path, entries);
    }
    Status inspect_output(const std::string &path, OutputTarget &target) override
    {
        return fails(InspectOutput) ? Status::error(reason(InspectOutput))
                                    : base_.inspect_output(path, target);
    }
    Status create_temporary(const OutputTarget &target, std::string &temporary,
                            std::FILE *&stream) override
    {
        if (fails(CreateTemporary))
            return Status::error(reason(CreateTemporary));
        Status made = base_.create_temporary(target, temporary, stream);
        if (!made.is_ok())
            return made;
        Status wrapped = wrap(stream, "wb");
        if (!wrapped.is_ok())
            base_.remove_file(temporary);
        return wrapped;
    }
    // The stream's buffer is written out first (those are writes), then the real stream is
    // handed on to be synced and closed.
    Status sync_and_close(std::FILE *stream) override
    {
        Cookie *cookie = streams_.at(stream);
        bool flushed = std::fflush(stream) == 0;
        int why = errno;
        if (!flushed || fails(SyncAndClose)) {
            std::fclose(stream);
            return Status::error(flushed ? reason(SyncAndClose) : std::strerror(why));
        }
        std::FILE *real = cookie->real;
        cookie->real = nullptr;
        std::fclose(stream);
        return base_.sync_and_close(real);
    }
    Status move_into_place(const std::string &temporary, const std::string &file) override
    {
        return fails(MoveIntoPlace) ? Status::error(reason(MoveIntoPlace))
                                    : base_.move_into_place(temporary, file);
    }
    Status open_stream(const OutputTarget &target, std::FILE *&stream) override
    {
        if (fails(OpenStream))
            return Status::error(reason(OpenStream));
        Status opened = base_.open_stream(target, stream);
        return opened.is_ok() ? wrap(stream, "wb") : opened;
    }
    void remove_file(const std::string &path) override { base_.remove_file(path); }
    std::vector<std::string> files_beside(const std::string &file) override
    {
        return base_.files_beside(file);
    }
    long process_id() override { return base_.process_id(); }
    bool process_running(long id) override { return base_.process_running(id); }

private:
    struct Cookie {
        FailingEnv *env;
        std::FILE *real;   // null once handed on (sync_and_close)
        std::FILE *stream;
    };

    // Counts a call of kind; whether it is the one planned to fail.
    bool fails(Kind kind)
    {
        calls_.push_back(kind);
        long n = 0;
        for (Kind k : calls_)
            n += planned_kind_ == Any || k == planned_kind_;
        bool fail =
            planned_ > 0 && kind == (planned_kind_ == Any ? kind : planned_kind_) && n == planned_;
        failed_ = failed_ || fail;
        return fail;
    }

    // real, in stream, as a stream of this env's own over it.
    Status wrap(std::FILE *&stream, const char *mode)
    {
        auto *cookie = new Cookie{this, stream, nullptr};
        cookie_io_functions_t io = {read, write, seek, close};
        std::FILE *wrapped = fopencookie(cookie, mode, io);
        if (!wrapped) {
            std::fclose(stream);
            delete cookie;
            return Status::error("cannot wrap a stream");
        }
        cookie->stream = stream = wrapped;
        streams_[wrapped] = cookie;
        return Status();
    }

    static ssize_t read(void *data, char *buffer, size_t size)
    {
        auto *cookie = static_cast<Cookie *>(data);
        if (cookie->env->fails(Read)) {
            errno = EIO;
            return -1;
        }
        size_t n = std::fread(buffer, 1, size, cookie->real);
        return n == 0 && std::ferror(cookie->real) ? -1 : static_cast<ssize_t>(n);
    }
    static ssize_t write(void *data, const char *buffer, size_t size)
    {
        auto *cookie = static_cast<Cookie *>(data);
        if (cookie->env->fails(Write)) {
            errno = EIO;
            return 0;   // no byte written: the stream's error
        }
        return static_cast<ssize_t>(std::fwrite(buffer, 1, size, cookie->real));
    }
    static int seek(void *data, off64_t *offset, int whence)
    {
        auto *cookie = static_cast<Cookie *>(data);
        if (fseeko(cookie->real, *offset, whence) != 0)
            return -1;
        *offset = ftello(cookie->real);
        return 0;
    }
    static int close(void *data)
    {
        auto *cookie = static_cast<Cookie *>(data);
        int closed = cookie->real ? std::fclose(cookie->real) : 0;
        cookie->env->streams_.erase(cookie->stream);
        delete cookie;
        return closed;
    }

    Env &base_;
    long planned_ = 0;
    Kind planned_kind_ = Any;
    bool failed_ = false;
    std::vector<Kind> calls_;
    std::map<std::FILE *, Cookie *> streams_;
};

#endif
