# draftkit_area(<name> [DIRS <subdir>...] [DEPS <target>...])
#
# Declares one area of the drawing package from the folder of the calling CMakeLists.txt:
#   - static library draftkit_<name> from the *.cpp files (tests excluded) of the folder and of DIRS;
#   - when *_test.cpp files exist, one GoogleTest executable <name>_test registered with CTest;
#   - when *_test_support.h / *_test_support.cpp files exist, the test-only target
#     <name>_test_support holding them (the area's tests link it; other areas' tests may name it
#     in TEST_DEPS). Test support never builds into the library.
# DEPS names other areas (draftkit_<area>) or imported targets. Areas link only areas below them
# (cmake/link_graph.cmake checks it) and include headers only of areas they link
# (cmake/include_graph.cmake); TEST_DEPS adds what the tests alone need.

function(draftkit_area name)
  cmake_parse_arguments(AREA "" "" "DIRS;DEPS;TEST_DEPS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(d IN LISTS AREA_DIRS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${d})
  endforeach()
  set(sources)
  set(tests)
  set(support)
  foreach(d IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*_test_support.h)
    foreach(f IN LISTS found)
      if(f MATCHES "_test\\.cpp$")
        list(APPEND tests ${f})
      elseif(f MATCHES "_test_support\\.(cpp|h)$")
        list(APPEND support ${f})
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
  # Its folders, for the include check (cmake/include_graph.cmake).
  set_property(GLOBAL PROPERTY DRAFTKIT_DIRS_${lib} ${dirs})

  if(DRAFTKIT_TESTS AND support)
    list(SORT support)
    set(support_cpp ${support})
    list(FILTER support_cpp INCLUDE REGEX "\\.cpp$")
    if(support_cpp)
      add_library(${name}_test_support STATIC ${support})
      target_link_libraries(${name}_test_support PRIVATE draftkit_warnings)
      set(support_scope PUBLIC)
    else()
      add_library(${name}_test_support INTERFACE ${support})
      set(support_scope INTERFACE)
    endif()
    target_link_libraries(${name}_test_support ${support_scope} ${lib} ${AREA_TEST_DEPS}
                          test_support GTest::gtest GTest::gmock)
  endif()

  if(DRAFTKIT_TESTS AND tests)
    add_executable(${name}_test ${tests})
    if(TARGET ${name}_test_support)
      target_link_libraries(${name}_test PRIVATE ${name}_test_support)
    endif()
    target_link_libraries(${name}_test PRIVATE ${lib} ${AREA_TEST_DEPS} test_support
                          draftkit_warnings GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
