# Makes a man page from a program's --help text and the page template (man/page.1.in),
# so that the page and the help say the same.
#
#   cmake -DPROGRAM=... -DNAME=... -DSUMMARY=... -DTEMPLATE=... -DOUTPUT=...
#         [-DSEE_ALSO=a,b] [-DFILES_FROM=file] -P help_to_man.cmake
#
# The help text's layout: "Usage:" lines first (the synopsis), then paragraphs parted by
# empty lines. A paragraph that starts with "Exit status" is the EXIT STATUS section
# ("Exit status:" alone on its line heads a table of "  N   meaning" lines; otherwise
# the rest of the paragraph is running text), one that starts with "Files" is FILES
# (the text of FILES_FROM is used where the help names no files), and a paragraph of lines
# "  -x     meaning" (continued by lines indented deeper) is OPTIONS.
# Everything else is DESCRIPTION: lines that start with a space keep their line breaks
# (examples), other lines are filled as running text.
cmake_policy(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status
                ENCODING UTF-8)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE ".* " "" VERSION "${version}")

# troff: a backslash is \e, a hyphen is \-, and a line must not start with a control
# character.
function(roff_escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A paragraph's lines (a CMake list) as running text with examples kept as they are.
function(render_text lines out)
  set(text "")
  set(kept FALSE)
  foreach(line IN LISTS lines)
    roff_escape("${line}" roff)
    if(line MATCHES "^ ")
      if(NOT kept)
        string(APPEND text ".RS 4\n.nf\n")
        set(kept TRUE)
      endif()
      string(REGEX REPLACE "^ +" "" roff "${roff}")
    elseif(kept)
      string(APPEND text ".fi\n.RE\n")
      set(kept FALSE)
    endif()
    string(APPEND text "${roff}\n")
  endforeach()
  if(kept)
    string(APPEND text ".fi\n.RE\n")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Lines of "  TAG   meaning" (the tag one word, the meaning continued on lines indented
# deeper; further options after three spaces) as a list of tagged paragraphs.
function(render_table lines out)
  set(text "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([^ ]+) *(.*)$")
      # Short options may share a line: "-ex  maximal   -en  normal".
      string(REGEX REPLACE "   +(--?[A-Za-z0-9]+)  *" "<item>\\1<tag>" items
                           "${CMAKE_MATCH_1}<tag>${CMAKE_MATCH_2}")
      string(REPLACE "<item>" ";" items "${items}")
      foreach(item IN LISTS items)
        string(REPLACE "<tag>" ";" item "${item}")
        list(GET item 0 tag)
        list(GET item 1 meaning)
        roff_escape("${tag}" tag)
        roff_escape("${meaning}" meaning)
        string(APPEND text ".TP\n.B ${tag}\n${meaning}\n")
      endforeach()
    else()
      string(REGEX REPLACE "^ +" "" line "${line}")
      roff_escape("${line}" roff)
      string(APPEND text "${roff}\n")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(SYNOPSIS "")
set(DESCRIPTION "")
set(OPTIONS "")
set(EXIT_STATUS "")
set(FILES_TEXT "")

# One paragraph of the help text, into its section.
macro(take_paragraph)
  if(paragraph)
    list(GET paragraph 0 first)
    if(first MATCHES "^Exit status")
      if(first MATCHES ":$")
        list(REMOVE_AT paragraph 0)
        render_table("${paragraph}" part)
      else()
        list(REMOVE_AT paragraph 0)
        string(REGEX REPLACE "^Exit status[^:]*: *" "" first "${first}")
        list(INSERT paragraph 0 "${first}")
        render_text("${paragraph}" part)
      endif()
      string(APPEND EXIT_STATUS "${part}.PP\n")
    elseif(first MATCHES "^Files")
      render_text("${paragraph}" part)
      string(APPEND FILES_TEXT "${part}.PP\n")
    elseif(first MATCHES "^  [-(]")
      render_table("${paragraph}" part)
      string(APPEND OPTIONS "${part}")
    else()
      render_text("${paragraph}" part)
      string(APPEND DESCRIPTION "${part}.PP\n")
    endif()
  endif()
  set(paragraph "")
endmacro()

# A semicolon would split the CMake lists of lines: it stands in as a mark the help
# never holds, and comes back on the page.
set(semicolon_mark "<semicolon>")
string(REPLACE ";" "${semicolon_mark}" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
set(in_synopsis TRUE)
set(paragraph "")
foreach(line IN LISTS lines)
  if(in_synopsis)
    if(line STREQUAL "")
      set(in_synopsis FALSE)
    else()
      string(REGEX REPLACE "^(Usage: *|       )" "" line "${line}")
      roff_escape("${line}" line)
      string(APPEND SYNOPSIS "${line}\n")
    endif()
  elseif(line STREQUAL "")
    take_paragraph()
  else()
    list(APPEND paragraph "${line}")
  endif()
endforeach()
take_paragraph()

if(FILES_TEXT STREQUAL "" AND FILES_FROM)
  file(READ ${FILES_FROM} files)
  string(REGEX REPLACE "\n$" "" files "${files}")
  roff_escape("${files}" FILES_TEXT)
endif()
foreach(section DESCRIPTION OPTIONS EXIT_STATUS FILES_TEXT)
  if(${section} STREQUAL "")
    message(FATAL_ERROR "the --help text of ${PROGRAM} gives its man page no ${section}")
  endif()
  # Paragraph marks left over at a section's end do nothing but warn.
  string(REGEX REPLACE "(\\.PP\n)+$" "" ${section} "${${section}}")
  string(REGEX REPLACE "\n$" "" ${section} "${${section}}")
endforeach()
set(FILES "${FILES_TEXT}")
foreach(section SYNOPSIS DESCRIPTION OPTIONS EXIT_STATUS FILES)
  string(REPLACE "${semicolon_mark}" ";" ${section} "${${section}}")
endforeach()
string(REGEX REPLACE "\n$" "" SYNOPSIS "${SYNOPSIS}")

string(TOUPPER "${NAME}" TITLE)
roff_escape("${NAME}" NAME)
string(REPLACE "," ";" names "${SEE_ALSO}")
set(see "")
foreach(other IN LISTS names)
  list(APPEND see ".BR ${other} (1)")
endforeach()
list(JOIN see ",\n" SEE_ALSO)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
