# Turns the message table into a journal message catalog.
#   cmake -DTABLE=<MessageTable.txt> -DPREFIX_FILE=<MessageIdPrefix.txt> -DVERSION=<v> -DOUT=<file> -P ...
file(READ "${PREFIX_FILE}" prefix)
string(STRIP "${prefix}" prefix)
file(STRINGS "${TABLE}" lines ENCODING UTF-8)
set(out "# MirvaleAuto event messages, version ${VERSION}. Generated from the message table.\n")
foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    endif()
    if(NOT line MATCHES "^0x([0-9A-Fa-f]+)\t([a-z]+)\t(.*)$")
        message(FATAL_ERROR "bad message table line: ${line}")
    endif()
    string(TOLOWER "${CMAKE_MATCH_1}" id)
    set(severity "${CMAKE_MATCH_2}")
    set(text "${CMAKE_MATCH_3}")
    string(LENGTH "${id}" idLength)
    if(NOT idLength EQUAL 8)
        message(FATAL_ERROR "event id must have 8 hex digits: ${line}")
    endif()
    string(REGEX REPLACE "%([1-9])" "@MIRVALE_TEXT\\1@" text "${text}")
    string(APPEND out "\n-- ${prefix}${id}\n"
                      "Subject: ${text}\n"
                      "Defined-By: MirvaleAuto\n"
                      "Severity: ${severity}\n"
                      "\n"
                      "${text}\n")
endforeach()
file(WRITE "${OUT}.tmp" "${out}")
file(RENAME "${OUT}.tmp" "${OUT}")
