# Makes a man page from a program's --help text, so the page and the help say the same.
#
#   cmake -DPROGRAM=... -DNAME=... -DSUMMARY=... -DOUTPUT=... [-DSEE_ALSO=...]
#         -P help_to_man.cmake
#
# The help text's layout: "Usage:" lines first (the synopsis), then paragraphs parted by
# empty lines. Lines that start with a space keep their line breaks (option tables,
# examples); other lines are filled as running text.
execute_process(COMMAND ${PROGRAM} --help
                OUTPUT_VARIABLE help RESULT_VARIABLE status
                ENCODING UTF-8)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE ".* " "" version "${version}")

# troff: a backslash is \e, a hyphen in running text is \-, and a line must not start
# with a control character.
function(roff_escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(TOUPPER "${NAME}" title)
set(page ".TH \"${title}\" 1 \"\" \"Bakrun ${version}\" \"User Commands\"\n")
roff_escape("${NAME}" name_roff)
string(APPEND page ".SH NAME\n${name_roff} \\- ${SUMMARY}\n.SH SYNOPSIS\n.nf\n")

# A semicolon would split the CMake list of lines.
string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
set(state synopsis)  # synopsis, then text or kept (lines kept as they are)
foreach(line IN LISTS lines)
  if(state STREQUAL "synopsis")
    if(line STREQUAL "")
      string(APPEND page ".fi\n.SH DESCRIPTION\n")
      set(state text)
    else()
      string(REGEX REPLACE "^Usage: *" "" line "${line}")
      string(REGEX REPLACE "^       " "" line "${line}")
      roff_escape("${line}" line)
      string(APPEND page "${line}\n")
    endif()
  elseif(line STREQUAL "")
    if(state STREQUAL "kept")
      string(APPEND page ".fi\n")
    endif()
    string(APPEND page ".PP\n")
    set(state text)
  elseif(line MATCHES "^ ")
    if(NOT state STREQUAL "kept")
      string(APPEND page ".nf\n")
      set(state kept)
    endif()
    roff_escape("${line}" line)
    string(APPEND page "${line}\n")
  else()
    if(state STREQUAL "kept")
      string(APPEND page ".fi\n")
      set(state text)
    endif()
    roff_escape("${line}" line)
    string(APPEND page "${line}\n")
  endif()
endforeach()
if(state STREQUAL "kept")
  string(APPEND page ".fi\n")
endif()
if(SEE_ALSO)
  string(REPLACE "," ";" names "${SEE_ALSO}")
  set(see "")
  foreach(other IN LISTS names)
    list(APPEND see ".BR ${other} (1)")
  endforeach()
  list(JOIN see ",\n" see)
  string(APPEND page ".SH SEE ALSO\n${see}\n")
endif()
# Paragraph marks left over before a section or at the end do nothing but warn.
string(REGEX REPLACE "\\.PP\n(\\.SH|$)" "\\1" page "${page}")
file(WRITE ${OUTPUT} "${page}")
