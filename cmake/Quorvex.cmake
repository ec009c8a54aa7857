# Helpers shared by every folder's CMakeLists.txt.

# Warnings and sanitizer flags for the project's own targets.
function(quorvex_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(QUORVEX_TSAN)
        target_compile_options(${target} PRIVATE -fsanitize=thread -g)
        target_link_options(${target} PRIVATE -fsanitize=thread)
    endif()
    if(QUORVEX_ASAN)
        target_compile_options(${target} PRIVATE
            -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g1)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# quorvex_part_built(<out> <part>...): TRUE in <out> when every part named is in the build, that is
# when QUORVEX_ONLY is empty or lists it.
function(quorvex_part_built out)
    set(built TRUE)
    if(QUORVEX_ONLY)
        foreach(part IN LISTS ARGN)
            if(NOT part IN_LIST QUORVEX_ONLY)
                set(built FALSE)
            endif()
        endforeach()
    endif()
    set(${out} ${built} PARENT_SCOPE)
endfunction()

# quorvex_folder(<folder> <part>...): adds <folder> when every part it needs is in the build.
function(quorvex_folder folder)
    quorvex_part_built(built ${ARGN})
    if(built)
        add_subdirectory(${folder})
    endif()
endfunction()

# quorvex_add_gtest(<name> SOURCES ... LIBS ... [LABELS ...] [ENV var=value ...] [SERIAL <test> ...] [LONG <test> ...]
#                   [PROBE_DURABLE_CALLS])
# One GoogleTest program; each of its tests becomes a CTest test carrying the labels. The tests
# named in SERIAL (Suite.Name) run alone, with no other test of the run beside them (RUN_SERIAL):
# those that measure what a rate allows. The tests named in LONG do a long stretch of work (no wait)
# that a busy machine and a sanitizer build stretch many times over: their time limit is
# QUORVEX_LONG_TEST_TIMEOUT seconds, beyond the test command's --timeout for the others. Tests run
# with their working directory in the build tree's tests/ folder, with tests/support (the tests'
# shared patience) on their include path. PROBE_DURABLE_CALLS passes every fsync and close of the
# program through tests/support/durable_calls.hpp, which can watch and fail them.
set(QUORVEX_LONG_TEST_TIMEOUT 1800)
function(quorvex_add_gtest name)
    cmake_parse_arguments(ARG "PROBE_DURABLE_CALLS" "" "SOURCES;LIBS;LABELS;ENV;SERIAL;LONG" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_PROBE_DURABLE_CALLS)
        target_sources(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/durable_calls.cpp")
        target_link_options(${name} PRIVATE "LINKER:--wrap=fsync,--wrap=close")
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        QUORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUORVEX_BIN_DIR="${QUORVEX_BIN_DIR}"
        QUORVEX_TEST_PROGRAM_DIR="${QUORVEX_TEST_PROGRAM_DIR}")
    quorvex_defaults(${name})
    # The tests are listed when CTest starts, each program run once with --gtest_list_tests; a
    # sanitizer build on a busy machine may take well over the default 5 s to start and end, so
    # only a hang (the tests' patience, tests/support/patience.hpp) ends the listing.
    gtest_discover_tests(${name}
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120)
    # Labels and environment are lists, which PROPERTIES of gtest_discover_tests flattens (two
    # labels would become one); a CTest include file run after the discovery sets them whole on
    # the tests it found (the list ${name}_TESTS).
    set(props "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
    file(WRITE "${props}"
        "if(${name}_TESTS)\n"
        "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
        "    LABELS [==[${ARG_LABELS}]==] ENVIRONMENT [==[${ARG_ENV}]==])\n"
        "endif()\n")
    foreach(test IN LISTS ARG_SERIAL)
        file(APPEND "${props}"
            "list(FIND ${name}_TESTS [==[${test}]==] at)\n"
            "if(at GREATER -1)\n"
            "  set_tests_properties([==[${test}]==] PROPERTIES RUN_SERIAL TRUE)\n"
            "endif()\n")
    endforeach()
    foreach(test IN LISTS ARG_LONG)
        file(APPEND "${props}"
            "list(FIND ${name}_TESTS [==[${test}]==] at)\n"
            "if(at GREATER -1)\n"
            "  set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${QUORVEX_LONG_TEST_TIMEOUT})\n"
            "endif()\n")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props}")
endfunction()

# quorvex_offline_installation(<dir> [WITH_ASSETS]): an updater.json in <dir>, where test or benchmark
# programs run, that points the update check at the loopback address, so that no test or benchmark
# run leaves the machine. WITH_ASSETS also links the program's asset folders below <dir>, for a
# copy of the program that runs from there.
function(quorvex_offline_installation dir)
    cmake_parse_arguments(ARG "WITH_ASSETS" "" "" ${ARGN})
    file(MAKE_DIRECTORY "${dir}")
    file(WRITE "${dir}/updater.json" "{\"host\": \"127.0.0.1\"}\n")
    if(ARG_WITH_ASSETS)
        file(CREATE_LINK "${CMAKE_SOURCE_DIR}/assets" "${dir}/assets" SYMBOLIC)
        file(CREATE_LINK "${QUORVEX_BIN_DIR}/media" "${dir}/media" SYMBOLIC)
    endif()
endfunction()

# quorvex_add_bench(<name> SOURCES ... LIBS ...): one Google Benchmark program in bench/.
function(quorvex_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    target_compile_definitions(${name} PRIVATE
        QUORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUORVEX_BIN_DIR="${QUORVEX_BIN_DIR}")
    quorvex_defaults(${name})
endfunction()
