# Build-time settings of the program, written into
# generated/services/buildconfig.h in the build tree. The web API's default base address is a placeholder on a reserved
# domain; packagers set the real one.
set(TORVANE_API_BASE_URL "https://api.obdtorvane.invalid/"
    CACHE STRING "Base address of the web API (ending in a slash)")
# Where crash dumps of an earlier run are sent: the crash-report service's
# minidump endpoint, key included ("https://<ingest host>/api/<project>/minidump/?sentry_key=<key>").
# Empty (the default): no dump is ever sent. A real key is never committed;
# packagers set it when they build.
set(TORVANE_CRASH_INGEST_URL "" CACHE STRING "Crash-report upload address (empty: no upload)")
# The public identifiers the web sign-in sends to Google and Apple (no secrets).
set(TORVANE_GOOGLE_CLIENT_ID "905174263881-k2tq6wz0m4hs7yb1cxe9ndv3fpa5ug8j.apps.googleusercontent.com"
    CACHE STRING "OAuth client id of the Google sign-in")
set(TORVANE_APPLE_SERVICE_ID "com.example.obdtorvane.signin" CACHE STRING "Service id of the Apple sign-in")
# The product's web pages (home and download) are https addresses on
# TORVANE_WEB_HOST, the host the text tables name (text/translations.cmake,
# read before this file).
function(torvane_write_buildconfig template)
  if(NOT DEFINED TORVANE_WEB_HOST OR TORVANE_WEB_HOST STREQUAL "")
    message(FATAL_ERROR "TORVANE_WEB_HOST is not set: the host of the product's web site")
  endif()
  if(NOT TORVANE_WEB_HOST MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
    message(FATAL_ERROR "TORVANE_WEB_HOST '${TORVANE_WEB_HOST}' is not a plain host name (no scheme, port or path)")
  endif()
  set(TORVANE_WEB_HOME_URL "https://${TORVANE_WEB_HOST}/")
  set(TORVANE_WEB_DOWNLOAD_URL "https://${TORVANE_WEB_HOST}/download")
  configure_file(${template} ${CMAKE_CURRENT_BINARY_DIR}/generated/services/buildconfig.h @ONLY)
endfunction()
set(TORVANE_BUILDCONFIG_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/buildconfig.h.in)
torvane_write_buildconfig("${TORVANE_BUILDCONFIG_TEMPLATE}")
