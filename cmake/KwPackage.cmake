# The library applications link: every subsystem's static library inside one shared
# library KwReport, exporting the symbols of namespace kw and nothing else, with its
# headers, a CMake package (find_package(KwReport), target KwReport::KwReport) and a
# pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(kw_package_archives)
set(kw_package_targets)
foreach(dir IN LISTS kw_subsystems)
    string(REPLACE "/" "_" lib "kw_${dir}")
    if(TARGET ${lib})
        get_target_property(type ${lib} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            list(APPEND kw_package_archives $<TARGET_FILE:${lib}>)
            list(APPEND kw_package_targets ${lib})
        endif()
    endif()
endforeach()

set(kw_qt_components Core Gui Widgets PrintSupport Sql)
configure_file(${PROJECT_SOURCE_DIR}/cmake/KwReportVersion.h.in
               ${PROJECT_BINARY_DIR}/kwreport/KwReportVersion.h @ONLY)

add_library(KwReport SHARED ${PROJECT_SOURCE_DIR}/kwreport/KwReportVersion.cpp
                            ${PROJECT_SOURCE_DIR}/kwreport/KwReportStartup.cpp)
add_library(KwReport::KwReport ALIAS KwReport)
add_dependencies(KwReport ${kw_package_targets})
set_target_properties(KwReport PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/KwReport.map)
target_include_directories(KwReport PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/kwreport>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/kwreport>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/KwReport>)
# The archives go in whole, so components and filters that register themselves at start-up
# are kept although nothing in the library calls them.
target_link_libraries(KwReport
    PRIVATE -Wl,--whole-archive ${kw_package_archives} -Wl,--no-whole-archive
            -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/KwReport.map
            # the archives again as targets, for the libraries they need themselves
            ${kw_package_targets}
    PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Sql)

install(TARGETS KwReport EXPORT KwReportTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/KwReport)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/kwreport/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/KwReport
        FILES_MATCHING PATTERN "*.h" PATTERN "*_p.h" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/kwreport/KwReportVersion.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/KwReport)

set(kw_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KwReport)
install(EXPORT KwReportTargets NAMESPACE KwReport:: DESTINATION ${kw_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KwReportConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/KwReportConfig.cmake
                              INSTALL_DESTINATION ${kw_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KwReportConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KwReportConfig.cmake
              ${PROJECT_BINARY_DIR}/KwReportConfigVersion.cmake
        DESTINATION ${kw_cmake_dir})

configure_file(${PROJECT_SOURCE_DIR}/cmake/KwReport.pc.in ${PROJECT_BINARY_DIR}/KwReport.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/KwReport.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
