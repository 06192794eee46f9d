# Compiler settings shared by every target of the project.
add_library(tramox_options INTERFACE)
add_library(tramox::options ALIAS tramox_options)
target_compile_options(tramox_options INTERFACE -Wall -Wextra)
target_link_libraries(tramox_options INTERFACE Threads::Threads)

if(TRAMOX_SANITIZE STREQUAL "address")
    set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(TRAMOX_SANITIZE STREQUAL "thread")
    set(_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT TRAMOX_SANITIZE STREQUAL "")
    message(FATAL_ERROR "TRAMOX_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(_san)
    target_compile_options(tramox_options INTERFACE ${_san})
    target_link_options(tramox_options INTERFACE ${_san})
endif()

# Debug information stays beside each object (.dwo) instead of being copied into every program
# that links it: a hundred test programs each carried the debug information of the product
# libraries they link, 10 GB for a build, and a continuous-integration machine ran out of disk.
# Debuggers read the .dwo files. The name tables the compiler adds for them would be most of what
# is left in a program; lld turns them into one index instead. The sanitizers' own symbolizer
# reads no .dwo file, so their builds keep the debug information in the programs, where a report
# names its lines.
find_program(TRAMOX_LLD ld.lld)
if(NOT _san AND NOT TRAMOX_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND TRAMOX_LLD)
    target_compile_options(tramox_options INTERFACE $<$<CONFIG:RelWithDebInfo,Debug>:-gsplit-dwarf>)
    target_link_options(tramox_options INTERFACE -fuse-ld=lld $<$<CONFIG:RelWithDebInfo,Debug>:-Wl,--gdb-index>)
endif()

# libFuzzer build (clang, see scripts/fuzz.sh): every library is instrumented for coverage, and
# the targets under tests/fuzz link libFuzzer instead of the replay driver.
option(TRAMOX_BUILD_FUZZ "Build the fuzz targets with libFuzzer (needs clang)" OFF)
if(TRAMOX_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TRAMOX_BUILD_FUZZ needs clang (libFuzzer)")
    endif()
    target_compile_options(tramox_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# tramox_thread_sanitizer_suppressions(<target>)
# In the thread-sanitizer build, links the suppressions of reports inside Qt into a program: every
# test program, and the Qt programs the tests start as processes of their own.
function(tramox_thread_sanitizer_suppressions name)
    if(TRAMOX_SANITIZE STREQUAL "thread")
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ThreadSanitizerSuppressions.cpp)
    endif()
endfunction()

# Test programs are built for a quick build rather than for speed: what a test runs hot is the
# product's code, which keeps its own flags, so that benchmarks stay comparable. Their own code is
# not optimised, with line tables only, and links with lld where it is installed. So are they in
# the sanitizer builds, where an instrumented test file at -O2 takes minutes to compile: the
# sanitizers check unoptimised code as well, and the line tables name the lines of a report. The
# fuzz build keeps the flags it finds faults with. No precompiled header: the compiler cache
# hashes its bytes, which name the build folder, so a second clone would compile every test file
# again instead of taking it from the cache.
add_library(tramox_test_options INTERFACE)
if(NOT TRAMOX_BUILD_FUZZ AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    target_compile_options(tramox_test_options INTERFACE -O0 -g1)
    if(TRAMOX_LLD)
        target_link_options(tramox_test_options INTERFACE -fuse-ld=lld)
    endif()
endif()

# tramox_add_test(<name> SOURCES <files...> LIBS <targets...> [ENVIRONMENT <VAR=value...>]
#                  [TIMEOUT <seconds>] [WAITS])
# One GoogleTest binary per component; every test case gets a time-out, stretched by
# TRAMOX_TEST_TIME_SCALE when ctest runs (cmake/ScaledTestTimeouts.cmake). Every binary links the
# test kit (tests/fakes) and the test support helpers (tests/support).
# WAITS marks a program whose cases spend most of their time waiting for a race to be run in real
# time. A fresh clone has no record of how long each case took, so ctest would start them in the
# order listed, the end-to-end races last, and end with cores idle while they run; a high cost
# starts them first, beside the cases that compute (run-tests.sh runs twice as many cases as
# there are cores).
function(tramox_add_test name)
    cmake_parse_arguments(ARG "WAITS" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(properties TIMEOUT ${ARG_TIMEOUT})
    if(ARG_WAITS)
        list(APPEND properties COST 1000)
    endif()
    if(ARG_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} tramox::testfakes tramox::testsupport GTest::gtest GTest::gmock GTest::gtest_main tramox::options)
    target_link_libraries(${name} PRIVATE tramox_test_options)
    # Sources are often added further down the folder's list file, so the batches are made once it
    # has been read. (A deferred call reads its arguments when it runs, hence the evaluation now.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL tramox_test_program_sources [[${name}]])")
    tramox_thread_sanitizer_suppressions(${name})
    # Listing the cases starts the program: an instrumented one on a busy machine takes longer
    # than the default five seconds to start, and ctest would then run none of its cases.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES ${properties})
    # Read after the cases are listed, as ctest starts.
    set(scaling "${CMAKE_CURRENT_BINARY_DIR}/${name}_scaled_timeouts.cmake")
    file(WRITE "${scaling}"
         "include(\"${PROJECT_SOURCE_DIR}/cmake/ScaledTestTimeouts.cmake\")\n"
         "tramox_scale_test_timeouts(${name}_TESTS ${ARG_TIMEOUT})\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${scaling}")
endfunction()

# tramox_test_program_sources(<target>)
# Adds a test program's table of locations (tramox_test_locations) and compiles its test files
# (*Test.cpp) in batches of TRAMOX_TEST_BATCH_SIZE, each batch one translation unit that includes
# its files; its other sources, helpers that define what a header declares, are compiled alone.
# Most of a test file's compile time goes into parsing GoogleTest and the headers of the code
# under test again for every file; a batch parses them once. Each test file is compiled inside a
# namespace of its own, with its headers included before at file scope, so that the helpers,
# fixtures and using-directives of one test file never meet those of another, as if each were
# still a translation unit of its own. The batch files name their sources relative to the top of
# the tree (which is on every target's include path) rather than by absolute path, so that a
# second clone of the tree, or a build folder elsewhere, takes them from the compiler cache.
set(TRAMOX_TEST_BATCH_SIZE 8 CACHE STRING "Test source files compiled as one translation unit (1: each on its own)")
function(tramox_test_program_sources name)
    get_target_property(sources ${name} SOURCES)
    get_target_property(sourceDir ${name} SOURCE_DIR)
    set(kept "")
    set(batched "")
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${sourceDir}")
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
        get_source_file_property(generated "${path}" GENERATED)
        if(TRAMOX_TEST_BATCH_SIZE GREATER 1 AND source MATCHES "Test\\.cpp$"
           AND NOT relative MATCHES "^\\.\\./" AND NOT generated)
            list(APPEND batched "${relative}")
        else()
            list(APPEND kept "${source}")
        endif()
    endforeach()
    list(LENGTH batched count)
    set(index 0)
    set(batch 0)
    # A test file's fixtures live in an anonymous namespace; once the file is included rather than
    # compiled on its own, GCC takes the test classes derived from them for a header's.
    string(CONCAT preamble "#if defined(__GNUC__) && !defined(__clang__)\n"
                           "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n#endif\n")
    set(content "${preamble}")
    foreach(relative IN LISTS batched)
        # The batch holds the file's includes as they were when it was written: a file that gains
        # one writes its batch again, or the new header would be read inside the file's namespace.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${relative}")
        file(STRINGS "${PROJECT_SOURCE_DIR}/${relative}" includes
             REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        list(JOIN includes "\n" includes)
        string(APPEND content "${includes}\nnamespace tramox_test_file_${index} {\n"
                              "#include \"${relative}\"\n}\n")
        math(EXPR index "${index} + 1")
        math(EXPR atEnd "${index} % ${TRAMOX_TEST_BATCH_SIZE}")
        if(atEnd EQUAL 0 OR index EQUAL count)
            set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_batches/batch${batch}.cpp")
            file(CONFIGURE OUTPUT "${file}" CONTENT "${content}")
            list(APPEND kept "${file}")
            set(content "${preamble}")
            math(EXPR batch "${batch} + 1")
        endif()
    endforeach()
    get_target_property(locations ${name} TRAMOX_TEST_LOCATIONS)
    if(locations)
        set(table "#include \"tests/support/TestLocation.h\"\n\nconst TestLocationEntry kTestLocations[] = {\n")
        foreach(entry IN LISTS locations)
            string(APPEND table "    {${entry}},\n")
        endforeach()
        string(APPEND table "};\nconst size_t kTestLocationCount = sizeof(kTestLocations) / sizeof(kTestLocations[0]);\n")
        set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_batches/locations.cpp")
        file(GENERATE OUTPUT "${file}" CONTENT "${table}")
        list(APPEND kept "${file}")
    endif()
    set_property(TARGET ${name} PROPERTY SOURCES ${kept})
endfunction()

# tramox_test_locations(<test program> <NAME> <value> [<NAME> <value>...])
# Folders and programs a test program finds by name through TestLocation (tests/support), in place
# of compile definitions: a definition naming a folder of one clone would keep every file of the
# program from being served by the compiler cache to another. Values may be generator expressions.
function(tramox_test_locations name)
    set(pairs ${ARGN})
    while(pairs)
        list(POP_FRONT pairs key value)
        set_property(TARGET ${name} APPEND PROPERTY TRAMOX_TEST_LOCATIONS "\"${key}\", \"${value}\"")
    endwhile()
endfunction()
