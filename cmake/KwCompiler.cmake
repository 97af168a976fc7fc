# Warnings, sanitizers and the compiler launcher shared by every target.
find_program(KW_CCACHE ccache)
if(KW_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KW_CCACHE})
endif()

add_compile_options(-Wall -Wextra)
add_compile_definitions(QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)

if(KW_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(KW_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# A static library of one subsystem folder: every .cpp of the folder, public headers
# reached from the repository's kwreport/ parent so includes read "platform/core/Variant.h".
function(kw_add_library name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    if(NOT sources)
        # A folder whose first sources are still to come builds nothing yet.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/kwreport)
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/kwreport
                                              ${PROJECT_BINARY_DIR}/kwreport)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()
