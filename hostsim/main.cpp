// hostsim: loads the add-in as the host does, plays the user's acts and prints the transcript.
#include "hostsim.h"
#include "library.h"
#include "standin.h"
#include "platform.h"
#include "terminal.h"
#include "view.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// Tells why on standard error and ends hostsim with status 2 (after the transcript so far): the
// one way hostsim gives up, here in main's file alone.
[[noreturn]] void fail(const std::string &why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "hostsim: %s\n", shown_input(why, 300).c_str());
    std::exit(2);
}

// The same for a step of the run that was refused.
void check(const Status &status)
{
    if (!status.is_ok())
        fail(status.message());
}

// A standard stream left closed by the caller: standard output must take the transcript, so
// hostsim ends before the session; a closed standard input or error is given /dev/null, so
// that no file opened later takes its place and receives what was meant for it.
void check_standard_streams()
{
#ifndef _WIN32
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd)
            std::exit(2);
        if (fd == STDOUT_FILENO)
            fail("standard output is closed: the transcript would be lost");
    }
#endif
}

int run(int argc, char **argv)
{
    check_standard_streams();
#ifdef SIGXFSZ
    // A file grown past the size limit is a write that fails (EFBIG), told as any other,
    // rather than a signal that ends hostsim silently with its temporary left behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    Options options;
    int parsed = parse_options(argc, argv, options);
    if (parsed >= 0)
        return parsed;

    if (!options.fault_sweep.empty())
        check(begin_fault_sweep(options));
    Registry registry;
    check(read_registry(options.registry, registry));
    check(check_text_dir(registry.text_dir));
    std::string error;
    check(import_step_scene(options));
    bool interactive = options.script.empty() && isatty(STDIN_FILENO);
    options.at_terminal = interactive;
    check(check_outputs(options, registry));
    begin_session({registry.text_dir, options.strict, interactive, !options.save.empty()});
    if (!options.fail_call.empty())
        check(plan_fault_option("--fail-call", options.fail_call, false));
    if (!options.fail_from.empty())
        check(plan_fault_option("--fail-from", options.fail_from, true));
    keep_call_log(!options.call_log.empty());
    if (!set_host_variants(options.host_variants, error))
        fail(error);
    check(load_scene(options.scene));
    bend_loaded_models();
    if (!options.view.empty() && !check_drawable(error))
        fail(error);
    // the page shows what the session changed: at the terminal the act view may ask for it
    if (!options.view.empty() || interactive)
        remember_loaded_models();
    check(open_script(options.script.empty() ? "-" : options.script));
    offer_write_acts(options, registry);

    void *library = load_library(registry.library, error);
    if (!library)
        fail("cannot load " + registry.library + ": " + error);
    using Start = int (*)(int, char **, const char *, const char *, wchar_t *);
    using Stop = void (*)(void);
    auto start = reinterpret_cast<Start>(library_symbol(library, "user_initialize_plus"));
    auto stop = reinterpret_cast<Stop>(library_symbol(library, "user_terminate_plus"));
    if (!start || !stop)
        fail(registry.library + " lacks user_initialize_plus or user_terminate_plus");
    set_call_anchor(library_symbol(library, "user_initialize_plus"));
    // From here on the session has work to keep: an interrupt ends it in order.
    end_acts_on_interrupts();

    if (interactive)
        start_terminal(argv[0]);
    wchar_t error_text[80] = L"";
    int started = start(argc, argv, "hostsim", "1", error_text);
    if (started != 0) {
        host_line("the add-in's start-up answered " + std::to_string(started) + ": " +
                  wide_to_utf8(error_text));
    } else {
        if (interactive)
            show_banner(options.scene, registry.library, options.save);
        play_acts();
        if (acts_status().is_ok())   // else the run ends where the acts failed
            stop();
    }
    stop_terminal();
    std::fflush(stdout);
    unload_library(library);
    // Acts that could not go on end the run there: told as they are, nothing written.
    if (Status acts = acts_status(); !acts.is_ok()) {
        std::fprintf(stderr, "%s\n", acts.message().c_str());
        return 2;
    }

    if (options.count_calls)
        std::fprintf(stderr, "hostsim: %ld toolkit calls\n", toolkit_calls());
    if (!options.call_log.empty())
        check(write_call_log(options.call_log));
    // The page before the save: a page that cannot be made (too large for a browser, out of
    // memory) ends the run before anything is saved, as every error does.
    if (!options.view.empty() && !write_view(options.view, error))
        fail(error);
    if (!options.view.empty() && interactive)
        std::fprintf(stderr, "hostsim: the 3D page was written to %s\n", options.view.c_str());
    if (!options.save.empty())
        check(save_scene(options.save));
    if (!options.save.empty() && interactive)
        std::fprintf(stderr, "hostsim: the models were saved to %s\n", options.save.c_str());
    if (options.save.empty() && interactive && models_unsaved())
        std::fprintf(stderr, "hostsim: nothing was saved: the session changed the models (--save "
                             "FILE keeps them)\n");
    // The session ran, so its work is kept above; but a transcript that was lost is told, and
    // the run is not a success.
    if (std::fflush(stdout) != 0 && transcript_failure().empty())
        fail("the transcript could not be written to standard output");
    if (!transcript_failure().empty())
        fail("the transcript could not be written to standard output: " + transcript_failure());
    if (interrupted())
        return interrupt_status();
    return options.strict && objects_leaked() ? 3 : 0;
}

// Whatever escapes the session (a fault of the host's own, memory that ran out) ends hostsim
// like any other failure: a message and status 2, never an abort.
[[noreturn]] void escaped()
{
    fail("internal error: the session was ended by an uncaught exception");
}

}   // namespace

int main(int argc, char **argv)
{
    std::set_terminate(escaped);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        fail("out of memory");
    } catch (const std::exception &e) {
        fail(std::string("internal error: ") + e.what());
    } catch (...) {
        escaped();
    }
}
