# `make package-windows` zips the command line of both Windows builds with a short README: each
# cross build installs its program, and CPack gathers both installs into one ZIP (the Makefile
# names the two build folders in CPACK_INSTALL_CMAKE_PROJECTS).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/README-windows.txt DESTINATION . COMPONENT readme)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME sweepwise)
set(CPACK_PACKAGE_VENDOR "Sweepwise team")
set(CPACK_PACKAGE_FILE_NAME sweepwise-cli-${PROJECT_VERSION}-windows)
set(CPACK_STRIP_FILES ON)
include(CPack)
