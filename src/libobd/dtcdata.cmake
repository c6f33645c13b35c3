# The built-in trouble-code table: generated at build time from the data file
# named by TORVANE_DTC_DATA into the build tree, then compiled into the library.
find_package(Python3 COMPONENTS Interpreter REQUIRED)

if(NOT EXISTS "${TORVANE_DTC_DATA}" OR IS_DIRECTORY "${TORVANE_DTC_DATA}")
  message(FATAL_ERROR
    "Trouble-code data file not found: '${TORVANE_DTC_DATA}'.\n"
    "The project ships it as data/dtc/dtc-codes.tsv; "
    "set -DTORVANE_DTC_DATA=/path/to/dtc-codes.tsv to use another file.")
endif()

set(OBD_DTC_GENERATOR ${CMAKE_CURRENT_SOURCE_DIR}/gendtctable.py)
set(OBD_DTC_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(OBD_DTC_TABLE ${OBD_DTC_OUTPUT_DIR}/dtctable.cpp)

add_custom_command(
  OUTPUT ${OBD_DTC_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OBD_DTC_OUTPUT_DIR}
  COMMAND ${Python3_EXECUTABLE} ${OBD_DTC_GENERATOR} ${TORVANE_DTC_DATA} ${OBD_DTC_TABLE}
  DEPENDS ${OBD_DTC_GENERATOR} ${TORVANE_DTC_DATA}
  COMMENT "Generating the trouble-code table from ${TORVANE_DTC_DATA}"
  VERBATIM)

# The table's record type is declared in obd/framework/dtctable.h; nothing else is generated.
set(OBD_GENERATED_SOURCES ${OBD_DTC_TABLE})
