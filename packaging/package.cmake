# The Debian package: `cmake --build <dir> --target package` makes
# budgora_<version>_amd64.deb with the program in /usr/bin, its man pages,
# the completion scripts where each shell looks, and the copyright file.
#
# The packaged program is its own link of the entry point, built with a
# release version: a "dev" build never reports its update status, and the
# package's version has to be a Debian version anyway.
if(BUDGORA_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  set(BUDGORA_PACKAGE_VERSION ${BUDGORA_VERSION})
else()
  set(BUDGORA_PACKAGE_VERSION ${PROJECT_VERSION})
endif()

add_executable(budgora_deb ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_link_libraries(budgora_deb PRIVATE budgora_cmd)
target_compile_definitions(budgora_deb PRIVATE BUDGORA_VERSION="${BUDGORA_PACKAGE_VERSION}")
# Read-only relocations, bound at start-up, as Debian builds its programs.
target_link_options(budgora_deb PRIVATE -Wl,-z,relro,-z,now)
set_target_properties(budgora_deb PROPERTIES OUTPUT_NAME budgora
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/deb/bin)

set(deb_files ${CMAKE_BINARY_DIR}/deb/files)
add_custom_command(
  OUTPUT ${deb_files}/stamp
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/deb_files.sh $<TARGET_FILE:budgora_deb> ${deb_files}
          ${BUDGORA_PACKAGE_VERSION} ${CMAKE_SOURCE_DIR}
  DEPENDS budgora_deb ${CMAKE_SOURCE_DIR}/packaging/deb_files.sh
          ${CMAKE_SOURCE_DIR}/packaging/copyright
  COMMENT "Writing the man pages and completion scripts of the package")
add_custom_target(budgora_deb_files ALL DEPENDS ${deb_files}/stamp)

include(GNUInstallDirs)
install(TARGETS budgora_deb RUNTIME DESTINATION bin)
install(DIRECTORY ${deb_files}/man1/ DESTINATION share/man/man1)
install(FILES ${deb_files}/completion.bash DESTINATION share/bash-completion/completions
        RENAME budgora)
install(FILES ${deb_files}/completion.zsh DESTINATION share/zsh/vendor-completions RENAME _budgora)
install(FILES ${deb_files}/completion.fish DESTINATION share/fish/vendor_completions.d
        RENAME budgora.fish)
install(FILES ${deb_files}/doc/copyright ${deb_files}/doc/changelog.gz
        DESTINATION share/doc/budgora)
install(FILES ${deb_files}/share/packaged DESTINATION share/budgora)

# Dependencies are computed when the package is made (deb_depends.cmake):
# dpkg-shlibdeps on the program for what it links, and on a probe linked
# with what it opens on first use.
add_executable(budgora_deb_probe ${CMAKE_SOURCE_DIR}/packaging/probe.c)
target_link_libraries(budgora_deb_probe PRIVATE PkgConfig::CURL PkgConfig::SECRET)
target_link_options(budgora_deb_probe PRIVATE -Wl,--no-as-needed)
set_target_properties(budgora_deb_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                   ${CMAKE_BINARY_DIR}/deb/probe)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME budgora)
set(CPACK_PACKAGE_VERSION ${BUDGORA_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT "Budgora <cli@budgora.com>")
set(CPACK_PACKAGE_VENDOR Budgora)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://budgora.com/cli)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line client of the Budgora budget tracker")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The command-line client of Budgora, the assistant-first budget tracker:\n\
expenses, income, budget, categories, people, accounts, assets,\n\
subscriptions, reports, history and undo, and the Budgora assistant and\n\
its tools, with plain text for reading or one JSON document for scripts.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(BUDGORA_DEB_PROGRAM $<TARGET_FILE:budgora_deb>)
configure_file(${CMAKE_SOURCE_DIR}/packaging/deb_depends.cmake.in
               ${CMAKE_BINARY_DIR}/deb/deb_depends.cmake.pre @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/deb/deb_depends.cmake
     INPUT ${CMAKE_BINARY_DIR}/deb/deb_depends.cmake.pre)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/deb/deb_depends.cmake)
include(CPack)
