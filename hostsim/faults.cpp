// Fault plans from the command line, and the log of every toolkit call the add-in made.
#include "hostsim.h"
#include "standin.h"
#include "toolkit.h"   // PRO_TK_NO_ERROR, PRO_TK_GENERAL_ERROR
#include "output.h"

#include <stdexcept>

// "K" or "K:STATUS": the K-th toolkit call (from 1) fails, with STATUS (not PRO_TK_NO_ERROR) or
// PRO_TK_GENERAL_ERROR.
Status plan_fault_option(const std::string &option, const std::string &text, bool onwards)
{
    size_t colon = text.find(':');
    long first = 0;
    int status = PRO_TK_GENERAL_ERROR;
    try {
        size_t used = 0;
        first = std::stol(text.substr(0, colon), &used);
        if (used != (colon == std::string::npos ? text.size() : colon) || first < 1)
            throw std::invalid_argument(text);
        if (colon != std::string::npos) {
            status = std::stoi(text.substr(colon + 1), &used);
            if (used != text.size() - colon - 1 || status == PRO_TK_NO_ERROR)
                throw std::invalid_argument(text);
        }
    } catch (const std::exception &) {
        return Status::error(option + " " + text +
                             ": expected K or K:STATUS, K a call number from 1, STATUS an error "
                             "status");
    }
    plan_fault(first, status, onwards);
    return Status();
}

// One line a toolkit call: its number (0: a release, never failed), its name, its call site
// as an offset from user_initialize_plus, and "failed" when the plan failed it.
Status write_call_log(const std::string &path)
{
    return write_output(
        path,
        [](std::FILE *out) {
            for (const CallRecord &call : call_log()) {
                std::string line = std::to_string(call.number) + ' ' + call.name + ' ' +
                                   std::to_string(call.site) + (call.failed ? " failed\n" : "\n");
                std::fputs(line.c_str(), out);
            }
            return !std::ferror(out);
        });
}
