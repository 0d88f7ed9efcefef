# draftkit_area(<name> [DIRS <subdir>...] [DEPS <target>...])
#
# Declares one area of the drawing package from the folder of the calling CMakeLists.txt:
#   - static library draftkit_<name> from the *.cpp files (tests excluded) of the folder and of DIRS;
#   - when *_test.cpp files exist, one GoogleTest executable <name>_test registered with CTest.
# DEPS names other areas (draftkit_<area>) or imported targets; cycles between areas are allowed,
# CMake repeats static libraries on the link line as needed.
function(draftkit_area name)
  cmake_parse_arguments(AREA "" "" "DIRS;DEPS;TEST_DEPS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(d IN LISTS AREA_DIRS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${d})
  endforeach()
  set(sources)
  set(tests)
  foreach(d IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS ${d}/*.cpp)
    foreach(f IN LISTS found)
      if(f MATCHES "_test\\.cpp$")
        list(APPEND tests ${f})
      else()
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()
  list(SORT sources)
  list(SORT tests)

  set(lib draftkit_${name})
  if(sources)
    add_library(${lib} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${lib} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${lib} ${scope} $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${lib} ${scope} fmt::fmt ${AREA_DEPS})
  if(sources)
    target_link_libraries(${lib} PRIVATE $<BUILD_INTERFACE:draftkit_warnings>)
  endif()
  set_property(GLOBAL APPEND PROPERTY DRAFTKIT_AREAS ${lib})

  if(DRAFTKIT_TESTS AND tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${lib} ${AREA_TEST_DEPS} draftkit_warnings
                          GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_test PRIVATE
      DRAFTKIT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
