// How a call of the scene library went: ok, or refused with a message for a person (the file
// and the place named, as the refusals in docs/formats.md read). The one way the libraries fail:
// a status is returned and looked at; only a program's main turns it into an exit status.
#ifndef STANDIN_STATUS_H
#define STANDIN_STATUS_H

#include <string>
#include <utility>

class [[nodiscard]] Status
{
public:
    Status() = default;   // ok
    static Status ok() { return Status(); }
    static Status error(std::string message) { return Status(std::move(message)); }

    bool is_ok() const { return !failed_; }
    const std::string &message() const { return message_; }   // empty when ok

private:
    explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}

    bool failed_ = false;
    std::string message_;
};

#endif
