# terminal_library(NAME SOURCES... [LIBS ...]) : a shared library of the program folder.
function(terminal_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    # LIBS are public unless the list starts with a keyword of its own
    list(GET ARG_LIBS 0 first)
    if(ARG_LIBS AND NOT first MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
        list(PREPEND ARG_LIBS PUBLIC)
    endif()
    if(ARG_LIBS)
        target_link_libraries(${name} ${ARG_LIBS})
    endif()
endfunction()

# terminal_plugin(NAME SOURCES... [LIBS ...]) : a module that panelhub loads from plugins/.
function(terminal_plugin name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${TERMINAL_PLUGIN_DIR}
        PREFIX "lib"
        BUILD_RPATH "$ORIGIN/..;$ORIGIN")
endfunction()

# The environment of every test run. scripts/test-orders.sh runs the programs outside CTest
# with the same one, from TestEnvironment.txt in the build folder (one VARIABLE=value a line).
set(TERMINAL_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/LeakSuppressions.txt:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1"
    "GTEST_SHUFFLE=1"   # every run in its own order, its seed in the log: an order dependence shows
    "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1")
if(TERMINAL_TESTS)
    string(REPLACE ";" "\n" lines "${TERMINAL_TEST_ENVIRONMENT}")
    file(WRITE ${CMAKE_BINARY_DIR}/TestEnvironment.txt "${lines}\n")
endif()

# terminal_test(NAME SOURCES... [LIBS ...] [SHARDS n]) : one GoogleTest executable of a
# deliverable, run by CTest on the offscreen platform. The executable finds the program folder
# from its own location (testkit), so it runs the same when started from any folder. Leaks are
# detected; what is left on purpose is listed, each with its reason, in cmake/LeakSuppressions.txt.
# CTest starts it through cmake/RunTestProgram.sh, in a folder of its own under testruns/, so
# that what it writes beside itself (the modules' settings and data files, logs, lock files)
# is its own and programs run at the same time. A long program is split into SHARDS processes
# that run the cases in turn (GoogleTest's sharding): tests NAME_shard_0 .. NAME_shard_<n-1>,
# each with the label NAME.
function(terminal_test name)
    if(NOT TERMINAL_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE testkit ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_target_properties(${name} PROPERTIES BUILD_RPATH "${TERMINAL_BIN_DIR};${TERMINAL_PLUGIN_DIR}")
    add_dependencies(${name} program_folder)
    set(environment ${TERMINAL_TEST_ENVIRONMENT})
    if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
        terminal_add_test_run(${name} ${name} "${environment}")
        return()
    endif()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
        terminal_add_test_run(${name}_shard_${index} ${name}
            "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
endfunction()

# One CTest test that runs the executable of target in testruns/<test>/ with the environment.
function(terminal_add_test_run test target environment)
    add_test(NAME ${test}
        COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/RunTestProgram.sh $<TARGET_FILE:${target}> ${CMAKE_BINARY_DIR}/testruns/${test})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}" LABELS ${target} TIMEOUT 600)
endfunction()
