# Runs clang-format over the repository's C++ files (those git knows):
#   -DMODE=check   fails, naming the files, when clang-format would change one
#   -DMODE=fix     rewrites them
find_program(CLANG_FORMAT NAMES clang-format clang-format-14 REQUIRED)
find_package(Git REQUIRED)
execute_process(COMMAND ${GIT_EXECUTABLE} ls-files -- *.cpp *.h *.h.in
                WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE listed
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" files "${listed}")
if(MODE STREQUAL "fix")
  execute_process(COMMAND ${CLANG_FORMAT} -i ${files} WORKING_DIRECTORY ${SOURCE_DIR}
                  COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status ERROR_VARIABLE report)
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: (error|warning)" places "${report}")
  set(named "")
  foreach(place ${places})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: (error|warning)$" "" file "${place}")
    list(APPEND named "${file}")
  endforeach()
  list(REMOVE_DUPLICATES named)
  list(JOIN named "\n  " shown)
  message(FATAL_ERROR "clang-format would change:\n  ${shown}\n"
                      "Run: cmake --build <build dir> --target format-fix")
endif()
