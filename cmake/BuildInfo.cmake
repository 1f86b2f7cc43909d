# Writes OUT, a source file with the build's commit (empty outside a git checkout). Run on every
# build; the file is rewritten only when the commit changed, so an unchanged build compiles nothing.
execute_process(COMMAND git -C "${SRC}" rev-parse --short=12 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  set(commit "")
endif()
set(text "// Generated at build time: the commit this build was made from.\n#include \"platform/core/Version.h\"\nconst char* pl::version::commit() { return \"${commit}\"; }\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
