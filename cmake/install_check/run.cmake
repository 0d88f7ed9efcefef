# Installs the build tree into a folder of its own, checks the installed headers, then builds and
# runs a small program against that tree through find_package(draftkit) and through pkg-config.
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DCXX=... -DCXX_FLAGS=... -DLINK_FLAGS=...
#       -P run.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Every header the installed headers include from the package is installed too; test support
# never is.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/draftkit/*)
if(NOT headers)
  message(FATAL_ERROR "no headers installed under ${prefix}/include")
endif()
foreach(header IN LISTS headers)
  if(header MATCHES "(^|/|_)test(ing|s)?(/|_|\\.h$)")
    message(FATAL_ERROR "test support installed: ${header}")
  endif()
  file(STRINGS ${prefix}/include/${header} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT EXISTS ${prefix}/include/${included})
      message(FATAL_ERROR "${header} includes ${included}, which is not installed")
    endif()
  endforeach()
endforeach()

set(sample ${SOURCE_DIR}/examples/sample.dxf)
set(flags -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
          "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake/install_check -B ${WORK_DIR}/consumer -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} ${flags})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${WORK_DIR}/consumer/count_entities ${sample})
if(NOT out MATCHES "^draftkit [0-9]+\\.[0-9]+\\.[0-9]+: [1-9][0-9]* entities")
  message(FATAL_ERROR "unexpected output of the CMake consumer: ${out}")
endif()
message(STATUS "find_package consumer: ${out}")

# The same program built from the flags pkg-config gives.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(${PKG_CONFIG} --cflags --libs draftkit)
string(STRIP "${out}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS} ${LINK_FLAGS}")
run(${CXX} -std=c++23 ${cxx_flags} ${SOURCE_DIR}/cmake/install_check/count_entities.cpp ${pc_flags}
    -o ${WORK_DIR}/count_entities_pc)
run(${WORK_DIR}/count_entities_pc ${sample})
message(STATUS "pkg-config consumer: ${out}")
