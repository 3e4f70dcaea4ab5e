# Turns the word filters' plain-text lists into constant arrays.
#
#   cmake -DINPUT=<word-lists.txt> -DOUTPUT=<WordLists.cpp> -P GenerateWordLists.cmake
#
# The input has sections [allowed], [blockedAnywhere], [blockedWords] and
# [probe], one lower-case ASCII word per line; "#" starts a comment. The
# rules the filters rely on are checked here, so a list that breaks them
# fails the build rather than weakening a filter.

cmake_minimum_required(VERSION 3.25)

if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "GenerateWordLists: INPUT and OUTPUT are required")
endif()

file(STRINGS "${INPUT}" lines ENCODING UTF-8)

set(section "")
set(known_sections allowed blockedAnywhere blockedWords probe)
foreach(section_name IN LISTS known_sections)
  set(words_${section_name} "")
endforeach()

set(line_number 0)
foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  string(REGEX REPLACE "#.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^\\[([A-Za-z]+)\\]$")
    set(section "${CMAKE_MATCH_1}")
    if(NOT section IN_LIST known_sections)
      message(FATAL_ERROR "${INPUT}:${line_number}: unknown section [${section}]")
    endif()
    continue()
  endif()
  if(section STREQUAL "")
    message(FATAL_ERROR "${INPUT}:${line_number}: a word before the first section")
  endif()
  if(NOT line MATCHES "^[a-z]+$")
    message(FATAL_ERROR "${INPUT}:${line_number}: \"${line}\" is not one lower-case ASCII word")
  endif()
  list(APPEND words_${section} "${line}")
endforeach()

# Each run of one repeated letter cut to one letter, as the filters squeeze.
function(squeezed word out)
  foreach(letter a b c d e f g h i j k l m n o p q r s t u v w x y z)
    string(REGEX REPLACE "${letter}+" "${letter}" word "${word}")
  endforeach()
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

function(check_list name count shortest longest)
  list(LENGTH words_${name} actual)
  if(NOT actual EQUAL count)
    message(FATAL_ERROR "${INPUT}: [${name}] has ${actual} entries, not ${count}")
  endif()
  foreach(word IN LISTS words_${name})
    string(LENGTH "${word}" length)
    if(length LESS shortest OR length GREATER longest)
      message(FATAL_ERROR "${INPUT}: [${name}] \"${word}\" is not ${shortest} to ${longest} letters long")
    endif()
  endforeach()
endfunction()

function(check_distinct name expected)
  set(distinct ${words_${name}})
  list(REMOVE_DUPLICATES distinct)
  list(LENGTH distinct count)
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "${INPUT}: [${name}] has ${count} distinct entries, not ${expected}")
  endif()
endfunction()

check_list(allowed 50 5 12)
check_list(blockedAnywhere 79 3 11)
check_list(blockedWords 29 3 5)
check_distinct(allowed 50)
check_distinct(blockedAnywhere 79)
check_distinct(blockedWords 28)

# Entries of the anywhere list that squeeze to two letters or fewer are only
# matched as exact words: exactly one, a single letter repeated.
set(short_entries "")
foreach(word IN LISTS words_blockedAnywhere)
  squeezed("${word}" squeeze)
  string(LENGTH "${squeeze}" length)
  if(length LESS_EQUAL 2)
    if(NOT length EQUAL 1)
      message(FATAL_ERROR "${INPUT}: [blockedAnywhere] \"${word}\" squeezes to two letters")
    endif()
    list(APPEND short_entries "${word}")
  endif()
endforeach()
list(LENGTH short_entries short_count)
if(NOT short_count EQUAL 1)
  message(FATAL_ERROR "${INPUT}: [blockedAnywhere] needs exactly one repeated single letter, has ${short_count}")
endif()

list(LENGTH words_probe probe_count)
if(NOT probe_count EQUAL 1)
  message(FATAL_ERROR "${INPUT}: [probe] must hold exactly one word")
endif()
list(GET words_probe 0 probe)
squeezed("${probe}" probe_squeezed)
string(LENGTH "${probe_squeezed}" probe_length)
if(NOT probe IN_LIST words_blockedAnywhere OR probe_length LESS 3)
  message(FATAL_ERROR "${INPUT}: the probe must be an entry of [blockedAnywhere] of 3 or more squeezed letters")
endif()

function(array_text name out)
  set(text "")
  foreach(word IN LISTS words_${name})
    string(APPEND text "    \"${word}\",\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

array_text(allowed allowed_text)
array_text(blockedAnywhere anywhere_text)
array_text(blockedWords words_text)

get_filename_component(input_name "${INPUT}" NAME)
set(code "// Generated from ${input_name} by GenerateWordLists.cmake: edit the list, not this file.

#include \"RivokCore/Text/MapText.hpp\"
#include \"RivokCore/Text/NameRules.hpp\"

namespace rivok {

const std::array<std::string_view, 50> NameRules::harmlessWords{{
${allowed_text}}};

const std::array<std::string_view, 79> NameRules::offensiveStems{{
${anywhere_text}}};

const std::array<std::string_view, 29> NameRules::offensiveWords{{
${words_text}}};

const std::array<std::string_view, 50> MapText::Fallback::allowed{{
${allowed_text}}};

const std::array<std::string_view, 79> MapText::Fallback::blockedAnywhere{{
${anywhere_text}}};

const std::array<std::string_view, 29> MapText::Fallback::blockedWords{{
${words_text}}};

const std::string_view MapText::nameRulesProbe = \"${probe}\";

}  // namespace rivok
")

file(WRITE "${OUTPUT}" "${code}")
