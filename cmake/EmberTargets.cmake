# ember_library(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One library per subsystem folder; the repository root is the include root,
# so headers are included as "engine/core/GameObject.h". Static unless
# EMBER_SHARED_LIBS asks for shared ones (the sanitizer build: ninety test
# executables each carrying its own instrumented copy of the framework would
# take tens of gigabytes).
function(ember_library name)
    cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    if(A_SOURCES)
        if(EMBER_SHARED_LIBS)
            add_library(${name} SHARED ${A_SOURCES})
        else()
            add_library(${name} STATIC ${A_SOURCES})
        endif()
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_compile_options(${name} PRIVATE ${EMBER_WARNINGS})
        target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${A_PUBLIC_DEPS})
    endif()
endfunction()

# ember_test(NAME SOURCES ... DEPS ... [LABELS ...])
# A GoogleTest executable; every test case becomes a CTest test. The shared main
# (cmake/EmberTestMain.cpp) sets EMBER_SOURCE_DIR and EMBER_BIN_DIR.
function(ember_test name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/EmberTestMain.cpp)
    target_compile_options(${name} PRIVATE ${EMBER_WARNINGS})
    target_compile_definitions(${name} PRIVATE
        EMBER_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" EMBER_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(props "")
    if(A_LABELS)
        set(props PROPERTIES LABELS "${A_LABELS}")
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        DISCOVERY_MODE PRE_TEST
        ${props})
endfunction()

# ember_bench(NAME SOURCES ... DEPS ...): a Google Benchmark executable in build/bench.
function(ember_bench name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE ${EMBER_WARNINGS})
    target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
