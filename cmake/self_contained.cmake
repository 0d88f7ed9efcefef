# cmake -DBUILD_DIR=<build folder> -DSOURCE_DIR=<source folder> [-DDIRS=<folder;...>] -P self_contained.cmake
# then: ninja -C <build folder>/self_contained
#
# Writes a Ninja file that compiles every source of a build on its own, and every header through a
# file that includes only it, syntax only (-fsyntax-only), with the flags the build gives that
# source. The unity builds (cmake/unity.cmake) compile their sources eight to a unit, where another
# file of the unit may bring in what one forgot to include; a plain build (one object per source)
# then fails. Sources are taken from the build's compile database, the files of a unity unit from
# the unit's includes; a header takes the flags of its own source (<stem>.cpp), else of its test,
# else of another source in its folder or the nearest one above. DIRS (folders of the source tree,
# default every folder with sources) limits the check; headers of a folder that this build does
# not compile (a program left out by its option) are left out too. Each check leaves a stamp and
# a dependency file, so a second run checks only what changed since.

cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR SOURCE_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "self_contained.cmake needs -D${var}=...")
  endif()
endforeach()
cmake_path(ABSOLUTE_PATH BUILD_DIR NORMALIZE)
cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE)
string(REGEX REPLACE "/$" "" BUILD_DIR "${BUILD_DIR}")
string(REGEX REPLACE "/$" "" SOURCE_DIR "${SOURCE_DIR}")
if(NOT DIRS)
  set(DIRS draftkit tarvik-drawscan tarvik-lingua bench fuzz)
endif()
set(out_dir ${BUILD_DIR}/self_contained)
set(database ${BUILD_DIR}/compile_commands.json)
if(NOT EXISTS ${database})
  message(FATAL_ERROR "${database} is missing (CMAKE_EXPORT_COMPILE_COMMANDS)")
endif()

# Rewrites a file only when its content changes, so its time stamp tells Ninja what is new.
function(write_if_changed path content)
  file(WRITE ${out_dir}/.next "${content}")
  get_filename_component(dir ${path} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${out_dir}/.next ${path} ONLY_IF_DIFFERENT)
endfunction()

# Whether a source path lies in one of DIRS.
function(in_dirs path result)
  set(${result} FALSE PARENT_SCOPE)
  foreach(d IN LISTS DIRS)
    string(FIND "${path}" "${SOURCE_DIR}/${d}/" at)
    if(at EQUAL 0)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# One entry a line in the database CMake writes ("command" before "file"); each line is read as
# JSON of its own, which unescapes the command exactly.
file(STRINGS ${database} lines REGEX "^  \"(command|file)\": ")
set(sources)   # every source of the build, with its flags in flags_<path>
set(checked)   # those the build compiles only behind other files of a unity unit
set(command "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ",$" "" line "${line}")
  string(JSON key MEMBER "{${line}}" 0)
  string(JSON value GET "{${line}}" ${key})
  if(key STREQUAL "command")
    set(command "${value}")
    continue()
  endif()
  # The flags of the source: the compiler's own command less its output and input.
  string(REGEX REPLACE " -o [^ ]+" "" flags "${command}")
  string(REGEX REPLACE " -c [^ ]+$" "" flags "${flags}")
  set(files)
  if(value MATCHES "/unity/[^/]+/unity_[0-9]+\\.cpp$")
    get_filename_component(unit_dir ${value} DIRECTORY)
    file(STRINGS ${value} includes REGEX "^#include \"")
    foreach(inc IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" rel "${inc}")
      cmake_path(ABSOLUTE_PATH rel BASE_DIRECTORY ${unit_dir} NORMALIZE OUTPUT_VARIABLE abs)
      list(APPEND files ${abs})
    endforeach()
  else()
    set(files ${value})
  endif()
  # The first file of a unit, like a source compiled by itself, needs no second look.
  set(first TRUE)
  foreach(f IN LISTS files)
    in_dirs(${f} wanted)
    if(wanted)
      list(APPEND sources ${f})
      set("flags_${f}" "${flags}")
      if(NOT first)
        list(APPEND checked ${f})
      endif()
    endif()
    set(first FALSE)
  endforeach()
endforeach()
list(REMOVE_DUPLICATES sources)
list(REMOVE_DUPLICATES checked)
list(SORT checked)

# A header whose source includes it before anything else compiles on its own whenever that source
# does; the other headers are checked through a file that includes only them.
foreach(s IN LISTS sources)
  file(STRINGS ${s} directive REGEX "^[ \t]*#" LIMIT_COUNT 1)
  if(directive MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
    set(inc ${CMAKE_MATCH_1})
    get_filename_component(sdir ${s} DIRECTORY)
    foreach(base ${sdir} ${SOURCE_DIR})
      cmake_path(ABSOLUTE_PATH inc BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE abs)
      if(EXISTS ${abs})
        set("leads_${abs}" TRUE)
        break()
      endif()
    endforeach()
  endif()
endforeach()

set(headers)
foreach(d IN LISTS DIRS)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${d}/*.h)
  list(APPEND headers ${found})
endforeach()
list(SORT headers)
set(header_units)
foreach(h IN LISTS headers)
  if(DEFINED "leads_${h}")
    continue()
  endif()
  # The flags of the header's own source, else of its test, else of a source in its folder or
  # the nearest folder above.
  get_filename_component(dir ${h} DIRECTORY)
  get_filename_component(stem ${h} NAME_WE)
  set(flags "")
  foreach(candidate ${dir}/${stem}.cpp ${dir}/${stem}_test.cpp)
    if(DEFINED "flags_${candidate}")
      set(flags "${flags_${candidate}}")
      break()
    endif()
  endforeach()
  while(flags STREQUAL "")
    foreach(s IN LISTS sources)
      get_filename_component(sdir ${s} DIRECTORY)
      if(sdir STREQUAL dir)
        set(flags "${flags_${s}}")
        break()
      endif()
    endforeach()
    if(NOT flags STREQUAL "")
      break()
    endif()
    get_filename_component(dir ${dir} DIRECTORY)
    in_dirs(${dir}/ wanted)
    if(NOT wanted)
      break()
    endif()
  endwhile()
  if(flags STREQUAL "")
    continue()
  endif()
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${h})
  set(unit ${out_dir}/headers/${rel}.cpp)
  # Rewritten only when it changes, so a second run does not check every header again.
  write_if_changed(${unit} "#include \"${h}\"\n")
  list(APPEND header_units ${unit})
  set("flags_${unit}" "${flags}")
endforeach()

# Ninja needs $ doubled in its variables, and $, space and : escaped in paths.
function(ninja_path path result)
  string(REPLACE "$" "$$" path "${path}")
  string(REPLACE " " "$ " path "${path}")
  string(REPLACE ":" "$:" path "${path}")
  set(${result} "${path}" PARENT_SCOPE)
endfunction()

string(REPLACE "$" "$$" root "${SOURCE_DIR}")
set(ninja "# Written by cmake/self_contained.cmake.
rule check
  command = /bin/sh ${root}/cmake/self_contained_check.sh ${root} $out $in $flags
  depfile = $out.d
  deps = gcc
  description = Checking $in on its own

")
# GoogleTest's header costs a test about a fifth of its check. A test that includes it itself is
# checked with it precompiled (one per set of flags): that hides nothing the test's own includes
# would not give it, and the headers included before it are checked on their own.
string(APPEND ninja "rule precompile
  command = $flags -x c++-header $in -o $out
  description = Precompiling $in

")
set(precompiled)
set(stamps)
foreach(f IN LISTS checked header_units)
  string(FIND "${f}" "${out_dir}/" at)
  if(at EQUAL 0)
    file(RELATIVE_PATH rel ${out_dir} ${f})
  else()
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
    set(rel sources/${rel})
  endif()
  ninja_path(${rel}.ok stamp)
  ninja_path(${f} input)
  set(flags "${flags_${f}}")
  set(after "")
  if(f MATCHES "_test\\.cpp$")
    file(STRINGS ${f} gtest REGEX "^#include <gtest/gtest\\.h>")
    if(gtest)
      string(SHA1 key "${flags}")
      string(SUBSTRING ${key} 0 12 key)
      set(pch_header ${out_dir}/pch/${key}/gtest_first.h)
      if(NOT key IN_LIST precompiled)
        write_if_changed(${pch_header} "#include <gtest/gtest.h>\n")
        ninja_path(${pch_header} pch_in)
        string(REPLACE "$" "$$" pch_flags "${flags}")
        string(APPEND ninja "build ${pch_in}.gch: precompile ${pch_in}\n  flags = ${pch_flags}\n")
        list(APPEND precompiled ${key})
      endif()
      ninja_path(${pch_header} pch_in)
      set(after " || ${pch_in}.gch")
      string(APPEND flags " -include ${pch_header}")
    endif()
  endif()
  string(REPLACE "$" "$$" flags "${flags}")
  string(APPEND ninja "build ${stamp}: check ${input}${after}\n  flags = ${flags}\n")
  list(APPEND stamps ${stamp})
endforeach()
list(JOIN stamps " " all)
string(APPEND ninja "\nbuild all: phony ${all}\ndefault all\n")
write_if_changed(${out_dir}/build.ninja "${ninja}")
list(LENGTH checked n_sources)
list(LENGTH header_units n_headers)
message(STATUS "self-contained check: ${n_sources} sources, ${n_headers} headers (${out_dir})")
