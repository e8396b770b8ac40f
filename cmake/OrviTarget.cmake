# SPDX-License-Identifier: GPL-3.0-or-later
# Shared compile settings: warnings on, optionally treated as errors, optional sanitizers.
add_library(orvi_settings INTERFACE)
target_compile_options(orvi_settings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-align -Wnull-dereference -Wimplicit-fallthrough)
if(ORVI_WERROR)
    target_compile_options(orvi_settings INTERFACE -Werror)
endif()
target_include_directories(orvi_settings INTERFACE ${PROJECT_SOURCE_DIR})
if(ORVI_SANITIZE)
    target_compile_options(orvi_settings INTERFACE -fsanitize=${ORVI_SANITIZE} -fno-omit-frame-pointer
        -fno-sanitize-recover=all)
    target_link_options(orvi_settings INTERFACE -fsanitize=${ORVI_SANITIZE})
endif()

# orvi_library(name FOLDER dir [DEPS ...]): a static library of every source in the folder (not recursive).
function(orvi_library name)
    cmake_parse_arguments(ARG "" "FOLDER" "DEPS" ${ARGN})
    if(NOT ARG_FOLDER)
        set(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${ARG_FOLDER}/*.cpp ${ARG_FOLDER}/*.h)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC orvi_settings ${ARG_DEPS})
endfunction()

# orvi_test(name FOLDER dir [DEPS ...]): one GoogleTest executable of every test source in the folder.
# A folder with its own main.cpp (for example one that creates a QGuiApplication) links plain gtest.
function(orvi_test name)
    cmake_parse_arguments(ARG "" "FOLDER" "DEPS" ${ARGN})
    if(NOT ARG_FOLDER)
        set(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${ARG_FOLDER}/*.cpp ${ARG_FOLDER}/*.h)
    add_executable(${name} ${sources})
    if(EXISTS ${ARG_FOLDER}/main.cpp)
        set(gtest_runtime GTest::gtest)
    else()
        set(gtest_runtime GTest::gtest_main)
    endif()
    target_link_libraries(${name} PRIVATE orvi_settings ${ARG_DEPS} GTest::gmock ${gtest_runtime})
    target_compile_definitions(${name} PRIVATE ORVI_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
    # Parameterised tests are listed under the names their generators give; without NO_PRETTY_VALUES
    # CMake would append the parameter's printed bytes to them.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
