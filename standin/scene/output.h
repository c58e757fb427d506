// The one way hostsim writes a file (the saved scene, the call log, the 3D page): a private
// temporary beside the target, flushed to the disk, then moved into place, so that a failure
// at any point leaves the target as it was. Every file operation goes through the file system
// it is handed (env.h), the real one unless a test hands another.
#ifndef STANDIN_OUTPUT_H
#define STANDIN_OUTPUT_H

#include <cstdio>
#include <functional>
#include <string>

#include "api.h"
#include "env.h"
#include "status.h"

// The program the safe writer's notices name ("hostsim" unless set).
STANDIN_API void set_output_program(const std::string &name);

// Checks before the session that path can be written (folder exists and is writable,
// path not empty); the message carries the system's reason.
STANDIN_API Status check_output(const std::string &path, Env &env = system_env());
// Writes the whole file through body (which returns false on a write error): a private
// temporary created exclusively in the target's folder, flushed, moved into place; a
// target that is not a regular file (device, pipe, "-" = stdout) is written straight through.
// An existing file keeps its permission bits; a link keeps pointing where it did and the file
// it points to is replaced. The message: "PATH: cannot be written: REASON".
STANDIN_API Status write_output(const std::string &path,
                                const std::function<bool(std::FILE *)> &body,
                                Env &env = system_env());

#endif
