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

# terminal_test(NAME SOURCES... [LIBS ...]) : one GoogleTest executable of a deliverable,
# run by CTest on the offscreen platform from the program folder.
function(terminal_test name)
    if(NOT TERMINAL_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE testkit ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_target_properties(${name} PROPERTIES BUILD_RPATH "${TERMINAL_BIN_DIR};${TERMINAL_PLUGIN_DIR}")
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${TERMINAL_BIN_DIR})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TERMINAL_SOURCE_DIR=${CMAKE_SOURCE_DIR};TERMINAL_BIN_DIR=${TERMINAL_BIN_DIR};ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
        TIMEOUT 600)
    add_dependencies(${name} program_folder)
endfunction()
