# draftkit_test_code_flags(<flags>): compile options for the tests' own code only (test programs
# and test-support libraries), after the build's own flags, so they win over them. The test
# command builds that code without debug information, a third of what the build compiles: the
# libraries keep their line tables for the sanitizers' reports, and GoogleTest's messages carry
# their file and line themselves. (Unoptimised test code was tried: the library's inline code
# compiled into the tests made the corpus tests 30-75 % slower.)
function(draftkit_test_code_flags flags)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(kind ${t} TYPE)
      if(t MATCHES "(^|_)test(_support)?$" AND NOT kind STREQUAL "INTERFACE_LIBRARY")
        target_compile_options(${t} PRIVATE ${flags})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
endfunction()
