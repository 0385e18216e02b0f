# Read by ctest before a run: one ctest test per GoogleTest suite of a test program, named
# "<area>:<suite>" and run as "<program> --gtest_filter=<suite>.*". A suite's tests share one
# process, and with it the program's start (dynamic linking, QApplication, fonts): one start per
# test cost as much CPU as the tests themselves, most of it in the kernel. scripts/test.sh names the
# single tests of a failed suite.
#
# The list is taken from the program itself (--gtest_list_tests) when the program is newer than
# the list, so that a rebuild needs no new cmake run.

function(brimlet_add_gtest_suites area program workdir listfile timeout)
  if(NOT EXISTS "${program}")
    add_test("${area}:NOT_BUILT" "${area}_NOT_BUILT")
    return()
  endif()
  if(NOT EXISTS "${listfile}" OR NOT "${listfile}" IS_NEWER_THAN "${program}"
     OR NOT "${listfile}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    set(ENV{QT_QPA_PLATFORM} offscreen)
    execute_process(COMMAND "${program}" --gtest_list_tests
      WORKING_DIRECTORY "${workdir}" OUTPUT_VARIABLE listing ERROR_VARIABLE errors
      RESULT_VARIABLE result TIMEOUT 60)
    if(NOT result EQUAL 0)
      add_test("${area}:NOT_LISTED" "${program}" --gtest_list_tests)
      message(WARNING "${program} --gtest_list_tests failed (${result}): ${errors}")
      return()
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(text "")
    foreach(line IN LISTS lines)
      # Suite lines start in the first column and end with a dot (a "# TypeParam" note may follow).
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        string(APPEND text
          "add_test([==[${area}:${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==] --gtest_brief=1)\n"
          "set_tests_properties([==[${area}:${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]"
          " ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${timeout} LABELS ${area})\n")
      endif()
    endforeach()
    file(WRITE "${listfile}" "${text}")
  endif()
  include("${listfile}")
endfunction()
