# cmake -DROOT=<source folder> -P check_test_support.cmake
#
# Fails when a source of the libraries or programs includes test support (a *_test_support.h
# header or anything in draftkit/testing/): such code builds only into test-only targets, so an
# include from elsewhere would either break the build without tests or pull test code into the
# library.
file(GLOB_RECURSE candidates
     ${ROOT}/draftkit/*.h ${ROOT}/draftkit/*.cpp
     ${ROOT}/tarvik-drawscan/*.h ${ROOT}/tarvik-drawscan/*.cpp
     ${ROOT}/tarvik-lingua/*.h ${ROOT}/tarvik-lingua/*.cpp
     ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp
     ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
set(offenders)
foreach(f IN LISTS candidates)
  if(f MATCHES "(_test|_test_support)\\.(cpp|h)$" OR f MATCHES "/draftkit/testing/")
    continue()
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*(_test_support\\.h|draftkit/testing/)")
  if(lines)
    file(RELATIVE_PATH rel ${ROOT} ${f})
    list(APPEND offenders "${rel}: ${lines}")
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Test support included outside the tests:\n  ${text}")
endif()
