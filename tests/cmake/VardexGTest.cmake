# Registers a GoogleTest program with CTest as one test per test suite
# (named <program>.<suite>), found by listing the program's tests after each
# build. A process per suite rather than per test: start-up and the leak
# check at exit cost more than most tests, and a suite's tests share their
# set-up anyway. A failing test is still named in the suite's output.
set(VARDEX_GTEST_LIST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListGTestSuites.cmake)

function(vardex_gtest_suites target)
  cmake_parse_arguments(arg "" "" "ENVIRONMENT" ${ARGN})
  set(listed ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(loader ${CMAKE_CURRENT_BINARY_DIR}/${target}_load.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "PROGRAM=$<TARGET_FILE:${target}>" -D "PREFIX=${target}"
            -D "OUTPUT=${listed}" -D "WORKDIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "ENVIRONMENT=${arg_ENVIRONMENT}" -P ${VARDEX_GTEST_LIST_SCRIPT}
    BYPRODUCTS ${listed}
    VERBATIM)
  # Until the program is built there is nothing to run, and that must fail.
  file(WRITE ${loader}
    "if(EXISTS \"${listed}\")\n"
    "  include(\"${listed}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${loader})
endfunction()

# The test programs share one precompiled header, owned by a program of the
# same flags (a test program's), so every one of them can reuse it.
add_executable(vardex_test_pch ${CMAKE_CURRENT_LIST_DIR}/../support/TestPchMain.cpp)
target_link_libraries(vardex_test_pch PRIVATE vardexcore GTest::gtest)
set_target_properties(vardex_test_pch PROPERTIES AUTOMOC OFF)
target_precompile_headers(vardex_test_pch PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support/TestPch.h)

function(vardex_test_pch target)
  target_precompile_headers(${target} REUSE_FROM vardex_test_pch)
endfunction()
