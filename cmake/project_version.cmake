# Writes OUTPUT, a source file defining `project_version`: VERSION and, when SOURCE_DIR is a git
# checkout, its commit ("1.0.0 (commit 1a2b3c4d5e6f)", ", modified" when the files differ from
# it). Run at every build, so the commit is the one built; the file is rewritten only when its
# text changes, so nothing is compiled again when the commit is the same.
# Usage: cmake -DVERSION=1.0.0 -DSOURCE_DIR=... -DOUTPUT=... -P project_version.cmake
set(text "${VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE not_git ERROR_QUIET)
  if(NOT not_git)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} diff --quiet HEAD --
                    RESULT_VARIABLE modified ERROR_QUIET)
    set(text "${text} (commit ${commit}")
    if(modified)
      set(text "${text}, modified")
    endif()
    set(text "${text})")
  endif()
endif()
set(content "// Written by the build (cmake/project_version.cmake).\nextern const char project_version[];\nconst char project_version[] = \"${text}\";\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
