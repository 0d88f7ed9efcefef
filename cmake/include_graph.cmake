# draftkit_check_include_graph()
#
# Fails the configure step when a header or source of an area includes a header of an area it
# does not link, directly or through others: above all one of an area above it, which the link
# check cannot see when the header is all inline (a type cycle between areas), but also one
# beside it that only links by chance. Tests and test support may include what their TEST_DEPS
# give them and are not read. Run it after draftkit_check_link_graph(), which proves the links
# acyclic; each area's folders come from draftkit_area() (the DRAFTKIT_DIRS_<area> property).
# It reads only the lines that include a "draftkit/" header, once per configure.
function(draftkit_check_include_graph)
  get_property(areas GLOBAL PROPERTY DRAFTKIT_AREAS)
  draftkit_area_links("${areas}")

  # The folder of each area, relative to the source folder, as owner_<folder>.
  foreach(area IN LISTS areas)
    get_property(dirs GLOBAL PROPERTY DRAFTKIT_DIRS_${area})
    set(rel_dirs_${area})
    foreach(dir IN LISTS dirs)
      get_filename_component(dir ${dir} ABSOLUTE)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
      set(owner_${rel} ${area})
      list(APPEND rel_dirs_${area} ${rel})
    endforeach()
  endforeach()

  # Everything an area links, directly or through others, as below_<area>.
  foreach(area IN LISTS areas)
    set(below)
    set(pending ${deps_${area}})
    while(pending)
      list(POP_FRONT pending dep)
      if(NOT dep IN_LIST below)
        list(APPEND below ${dep})
        list(APPEND pending ${deps_${dep}})
      endif()
    endwhile()
    set(below_${area} ${below})
  endforeach()

  set(offences)
  foreach(area IN LISTS areas)
    foreach(rel IN LISTS rel_dirs_${area})
      file(GLOB files ${CMAKE_SOURCE_DIR}/${rel}/*.h ${CMAKE_SOURCE_DIR}/${rel}/*.cpp)
      list(FILTER files EXCLUDE REGEX "(_test|_test_support)\\.(cpp|h)$")
      foreach(file IN LISTS files)
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"draftkit/")
        foreach(line IN LISTS lines)
          string(REGEX MATCH "\"(draftkit/[^\"]*)\"" _ "${line}")
          set(header ${CMAKE_MATCH_1})
          # The area of the header's folder, or of the nearest folder above it that has one.
          get_filename_component(dir ${header} DIRECTORY)
          while(dir AND NOT DEFINED owner_${dir})
            get_filename_component(dir ${dir} DIRECTORY)
          endwhile()
          if(NOT dir)
            continue()  # generated (draftkit/version.h) or test-only
          endif()
          set(owner ${owner_${dir}})
          if(owner STREQUAL area OR owner IN_LIST below_${area})
            continue()
          endif()
          if(area IN_LIST below_${owner})
            set(where "an area above it")
          else()
            set(where "an area it does not link")
          endif()
          file(RELATIVE_PATH rel_file ${CMAKE_SOURCE_DIR} ${file})
          list(APPEND offences "${rel_file} (${area}) includes ${header} (${owner}), ${where}")
        endforeach()
      endforeach()
    endforeach()
  endforeach()
  if(offences)
    list(JOIN offences "\n  " text)
    message(FATAL_ERROR
      "An area includes a header of an area it does not stand on:\n  ${text}\n"
      "Move the type down to the area both use, or link the lower area; an area never "
      "includes one above it.")
  endif()
endfunction()
