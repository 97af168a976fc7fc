cmake_minimum_required(VERSION 3.20)

# Writes OUTPUT, the header of named text ids: one constant for every "IDENT<TAB>Name" line
# of NAMES, with the English text of the ident (from ENGLISH) beside it. A name whose ident
# has no English text, or a name or ident given twice, stops the build.
# Run as: cmake -DNAMES=... -DENGLISH=... -DOUTPUT=... -P GenerateTextIds.cmake

# The lines of a text file as a list; characters that lists treat specially are stood in
# for and put back by restore_list_chars.
function(read_lines file out)
    file(READ ${file} content)
    string(REPLACE "\r" "" content "${content}")
    string(REPLACE ";" "<semicolon>" content "${content}")
    string(REPLACE "[" "<lbracket>" content "${content}")
    string(REPLACE "]" "<rbracket>" content "${content}")
    string(REPLACE "\\" "<backslash>" content "${content}")
    string(REPLACE "\n" ";" content "${content}")
    set(${out} "${content}" PARENT_SCOPE)
endfunction()

function(restore_list_chars text out)
    string(REPLACE "<semicolon>" ";" text "${text}")
    string(REPLACE "<lbracket>" "[" text "${text}")
    string(REPLACE "<rbracket>" "]" text "${text}")
    string(REPLACE "<backslash>" "\\" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_lines(${ENGLISH} english_lines)
foreach(line IN LISTS english_lines)
    if(line MATCHES "^([0-9]+)\t(.*)$")
        set(english_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
endforeach()

set(body "")
set(seen_names "")
set(seen_ids "")
read_lines(${NAMES} name_lines)
foreach(line IN LISTS name_lines)
    if(line STREQUAL "" OR line MATCHES "^#")
        continue()
    endif()
    if(NOT line MATCHES "^([0-9]+)\t([A-Za-z][A-Za-z0-9]*)$")
        message(FATAL_ERROR "${NAMES}: not an \"IDENT<TAB>Name\" line: ${line}")
    endif()
    set(id ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(NOT DEFINED english_${id})
        message(FATAL_ERROR "${NAMES}: ${name} names ${id}, which has no English text")
    endif()
    if(name IN_LIST seen_names OR id IN_LIST seen_ids)
        message(FATAL_ERROR "${NAMES}: ${name} or ${id} is given twice")
    endif()
    list(APPEND seen_names ${name})
    list(APPEND seen_ids ${id})
    restore_list_chars("${english_${id}}" text)
    # A comment must not end in a backslash, which would join the next line to it.
    if(text MATCHES "\\\\$")
        string(APPEND text " ")
    endif()
    string(APPEND body "constexpr int ${name} = ${id}; // ${text}\n")
endforeach()

set(content "// Made by the build from lang/TextIds.txt and lang/strings/en.txt: do not edit.
#pragma once

// The idents of the interface texts by name, for LoadLangString.
namespace kw::text {

${body}
} // namespace kw::text
")
# Written only when it changes, so that a rebuild does not recompile its users.
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
    if(old STREQUAL content)
        return()
    endif()
endif()
file(WRITE ${OUTPUT} "${content}")
