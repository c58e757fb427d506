// Narrow and wide text, message files and line input.
#ifndef STANDIN_TEXT_H
#define STANDIN_TEXT_H

#include <map>
#include <string>

// One message file: key -> text (EUC-JP), as read from the add-in's text directory.
using MessageFile = std::map<std::string, std::string>;

struct TextState {
    std::map<std::string, MessageFile> files;   // by file name, read once
};

// Parses a message file (format in docs/formats.md); false with the reason (and line) in error.
STANDIN_API bool parse_message_file(const std::string &content, MessageFile &file,
                                    std::string &error);
// The message file of that name in the text directory, read on first use; null with the
// reason in error when it cannot be read.
const MessageFile *message_file(const std::string &name, std::string &error);
// The text of key in the message file with arg put in for its first %s (%% is a percent
// sign); arg itself is never scanned for marks.
STANDIN_API std::string expand_message(const std::string &text, const char *arg);

#endif
