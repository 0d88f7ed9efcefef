# `cmake --install`: the headers (test support left out), the area libraries with an exported
# draftkit::draftkit target, the package config and version file for find_package(draftkit), and
# draftkit.pc. Included by the top CMakeLists.txt once every area and program is declared.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

get_property(install_areas GLOBAL PROPERTY DRAFTKIT_AREAS)

# The areas in link order (each before the areas it uses) and the other libraries they link,
# from a depth-first walk of their link lists.
set(link_order)
set(link_external)
set(link_seen)
function(draftkit_walk_links lib)
  list(APPEND link_seen ${lib})
  set(link_seen ${link_seen} PARENT_SCOPE)
  get_target_property(kind ${lib} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${lib} LINK_LIBRARIES)
  endif()
  foreach(link IN LISTS links)
    if(link IN_LIST install_areas)
      if(NOT link IN_LIST link_seen)
        draftkit_walk_links(${link})
      endif()
    elseif(link MATCHES "::" AND NOT link IN_LIST link_external)
      list(APPEND link_external ${link})
    endif()
  endforeach()
  if(NOT kind STREQUAL "INTERFACE_LIBRARY")
    list(PREPEND link_order ${lib})
  endif()
  foreach(var link_seen link_order link_external)
    set(${var} ${${var}} PARENT_SCOPE)
  endforeach()
endfunction()
foreach(lib IN LISTS install_areas)
  if(NOT lib IN_LIST link_seen)
    draftkit_walk_links(${lib})
  endif()
endforeach()

set(DRAFTKIT_PC_LIBS)
foreach(lib IN LISTS link_order)
  get_target_property(name ${lib} OUTPUT_NAME)
  if(NOT name)
    set(name ${lib})
  endif()
  string(APPEND DRAFTKIT_PC_LIBS " -l${name}")
endforeach()
# The link graph has no cycle (cmake/link_graph.cmake), so this order resolves every symbol in
# one pass: no linker group.
string(STRIP "${DRAFTKIT_PC_LIBS}" DRAFTKIT_PC_LIBS)
# pkg-config names of the imported targets; header-only ones (tsl) and ICU's data (part of
# icu-uc) have none.
set(pc_requires)
foreach(link IN LISTS link_external)
  set(module)
  if(link STREQUAL "fmt::fmt")
    set(module fmt)
  elseif(link STREQUAL "TBB::tbb")
    set(module tbb)
  elseif(link MATCHES "^ICU::(uc|i18n)$")
    set(module icu-${CMAKE_MATCH_1})
  elseif(link MATCHES "^absl::(.+)$")
    set(module absl_${CMAKE_MATCH_1})
  endif()
  if(module AND NOT module IN_LIST pc_requires)
    list(APPEND pc_requires ${module})
  endif()
endforeach()
list(JOIN pc_requires " " DRAFTKIT_PC_REQUIRES)

foreach(lib IN LISTS install_areas)
  string(REGEX REPLACE "^draftkit_" "" export_name ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${export_name})
endforeach()
install(TARGETS ${install_areas} draftkit EXPORT draftkitTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT draftkitTargets NAMESPACE draftkit::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/draftkit)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/draftkit/ ${CMAKE_BINARY_DIR}/generated/draftkit/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/draftkit
        FILES_MATCHING PATTERN "*.h"
        REGEX "/testing$" EXCLUDE
        REGEX "(/|_)test_[^/]*\\.h$" EXCLUDE
        REGEX "_test_support\\.h$" EXCLUDE
        PATTERN "corpus_drawings.h" EXCLUDE)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/draftkitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/generated/draftkitConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/draftkit)
# Before 1.0 a minor release may change the interface.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/draftkitConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/draftkitConfig.cmake
              ${CMAKE_BINARY_DIR}/generated/draftkitConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/draftkit)

# The prefix is found from the .pc file's own place, so the tree works wherever it is installed.
file(RELATIVE_PATH DRAFTKIT_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" DRAFTKIT_PC_PREFIX "${DRAFTKIT_PC_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/draftkit.pc.in ${CMAKE_BINARY_DIR}/generated/draftkit.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/draftkit.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET tarvik-drawscan)
  install(TARGETS tarvik-drawscan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The installed tree serves a program outside the project. The program is built unoptimised;
# it takes the sanitizers' flags when the libraries have them.
if(DRAFTKIT_TESTS)
  set(check_link_flags)
  if(DRAFTKIT_SANITIZE)
    set(check_link_flags -fsanitize=address,undefined)
  endif()
  list(JOIN DRAFTKIT_SANITIZE_FLAGS " " check_sanitize_flags)
  add_test(NAME install.consumer
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/install_check -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DCXX=${CMAKE_CXX_COMPILER} "-DCXX_FLAGS=${check_sanitize_flags}"
      "-DLINK_FLAGS=${check_link_flags}"
      -P ${CMAKE_SOURCE_DIR}/cmake/install_check/run.cmake)
endif()
