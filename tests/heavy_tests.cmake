# Heavy tests say what they take of the machine, so that `ctest -j$(nproc)` runs them beside
# other tests only as far as there is room for them, also on two cores:
#
#   quintet_heavy_test(<kind> [PROCESSORS n] TESTS name...)
#   quintet_heavy_test(<kind> [PROCESSORS n] GTESTS target REGEX regex)
#
# The first form tags tests made with add_test(). The second tags the GoogleTest cases of
# `target` whose CTest names match `regex` (for example "^SelfplayGames\\.EngineAgainst"); call
# it after gtest_discover_tests(target), in the same folder. Those cases are only known when
# ctest runs, so a script read after the discovery's tags them there, and a regex that matches
# no case shows up as a failing test instead of leaving the tests untagged.
#
# Kinds:
#   browser      headless Chromium and the engines of its page: 2 processors
#   match        engines playing each other, several processes at once: 2 processors, or n
#                (games played at once)
#   long_engine  long engine turns or searches that fill the tables: 1 processor
# ctest runs a test only when that many of its -j slots are free (all of them, when it asks for
# more than there are), so on two cores a browser test or a match runs beside nothing else.
# Heavy tests start before the light ones (COST: browsers, the longest, first), or a test that
# needs two free slots would wait until the light tests are done and end the run alone. A test's
# TIMEOUT stays its own.
function(quintet_heavy_test kind)
  cmake_parse_arguments(PARSE_ARGV 1 heavy "" "PROCESSORS;GTESTS;REGEX" "TESTS")
  if(kind STREQUAL "browser")
    set(processors 2)
    set(cost 3000)
  elseif(kind STREQUAL "match")
    set(processors 2)
    set(cost 2000)
  elseif(kind STREQUAL "long_engine")
    set(processors 1)
    set(cost 1000)
  else()
    message(FATAL_ERROR "quintet_heavy_test: unknown kind '${kind}' (browser, match or long_engine)")
  endif()
  if(heavy_PROCESSORS)
    set(processors ${heavy_PROCESSORS})
  endif()
  set(properties PROCESSORS ${processors} COST ${cost})

  if(heavy_TESTS)
    set_tests_properties(${heavy_TESTS} PROPERTIES ${properties})
  endif()
  if(heavy_GTESTS)
    if(NOT heavy_REGEX)
      message(FATAL_ERROR "quintet_heavy_test: GTESTS ${heavy_GTESTS} needs REGEX")
    endif()
    string(MAKE_C_IDENTIFIER "${heavy_GTESTS}_${kind}_${heavy_REGEX}" id)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/heavy_${id}.cmake")
    list(JOIN properties " " property_words)
    file(WRITE "${script}"
         "# Written by quintet_heavy_test (tests/heavy_tests.cmake): tags the ${kind} tests of ${heavy_GTESTS}.\n"
         "if(DEFINED ${heavy_GTESTS}_TESTS)\n"
         "  set(tagged FALSE)\n"
         "  foreach(name IN LISTS ${heavy_GTESTS}_TESTS)\n"
         "    if(name MATCHES [==[${heavy_REGEX}]==])\n"
         "      set_tests_properties(\"\${name}\" PROPERTIES ${property_words})\n"
         "      set(tagged TRUE)\n"
         "    endif()\n"
         "  endforeach()\n"
         "  if(NOT tagged)\n"
         "    add_test(heavy_tests_untagged_${id} \"${CMAKE_COMMAND}\" -E echo\n"
         "             [==[quintet_heavy_test: no test of ${heavy_GTESTS} matches ${heavy_REGEX}: rename it in the test's CMakeLists.txt]==])\n"
         "    set_tests_properties(heavy_tests_untagged_${id} PROPERTIES FAIL_REGULAR_EXPRESSION \"no test of\")\n"
         "  endif()\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()
