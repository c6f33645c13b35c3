# Build-time settings of the program, written into buildconfig.h in the build
# tree. The web API's default base address is a placeholder on a reserved
# domain; packagers set the real one.
set(TORVANE_API_BASE_URL "https://api.obdtorvane.invalid/"
    CACHE STRING "Base address of the web API (ending in a slash)")
configure_file(${CMAKE_CURRENT_LIST_DIR}/buildconfig.h.in ${CMAKE_CURRENT_BINARY_DIR}/buildconfig.h @ONLY)
