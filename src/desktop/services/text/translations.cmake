# The text tables: generated at build time from the data files in data/ (one
# per language) into the build tree, then compiled into the services layer.
# The generator checks every table first; a fault stops the build with the
# file, the line and the key.
find_package(Python3 COMPONENTS Interpreter REQUIRED)

set(TORVANE_SUPPORT_EMAIL "support@obdtorvane.invalid" CACHE STRING
    "Support e-mail address named in the texts")
set(TORVANE_WEB_HOST "www.obdtorvane.invalid" CACHE STRING
    "Host of the product's web site named in the texts (no scheme)")

set(TORVANE_TRN_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/gentexttables.py)
set(TORVANE_TRN_DATA_DIR ${CMAKE_CURRENT_LIST_DIR}/data)
set(TORVANE_TRN_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/services/text)
# One data file per language, listed here (a new language adds its file).
set(TORVANE_TRN_DATA ${TORVANE_TRN_DATA_DIR}/en.txt ${TORVANE_TRN_DATA_DIR}/de.txt
                     ${TORVANE_TRN_DATA_DIR}/es.txt ${TORVANE_TRN_DATA_DIR}/fi.txt
                     ${TORVANE_TRN_DATA_DIR}/fr.txt ${TORVANE_TRN_DATA_DIR}/it.txt
                     ${TORVANE_TRN_DATA_DIR}/nl.txt ${TORVANE_TRN_DATA_DIR}/pl.txt
                     ${TORVANE_TRN_DATA_DIR}/pt.txt ${TORVANE_TRN_DATA_DIR}/sv.txt)

set(TORVANE_TRN_OUTPUTS "")
foreach(name textids.h textkeys.h textkeys.cpp texttables.h texttables.cpp)
  list(APPEND TORVANE_TRN_OUTPUTS ${TORVANE_TRN_OUTPUT_DIR}/${name})
endforeach()
foreach(data ${TORVANE_TRN_DATA})
  get_filename_component(language ${data} NAME_WE)
  list(APPEND TORVANE_TRN_OUTPUTS ${TORVANE_TRN_OUTPUT_DIR}/trn${language}.h
                                  ${TORVANE_TRN_OUTPUT_DIR}/trn${language}.cpp)
endforeach()

add_custom_command(
  OUTPUT ${TORVANE_TRN_OUTPUTS}
  COMMAND ${Python3_EXECUTABLE} ${TORVANE_TRN_GENERATOR}
          --out ${TORVANE_TRN_OUTPUT_DIR}
          --support-email ${TORVANE_SUPPORT_EMAIL}
          --web-host ${TORVANE_WEB_HOST}
          ${TORVANE_TRN_DATA_DIR}
  DEPENDS ${TORVANE_TRN_GENERATOR} ${TORVANE_TRN_DATA}
  COMMENT "Checking the text data files and generating the text tables"
  VERBATIM)

set_source_files_properties(${TORVANE_TRN_OUTPUTS} PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
target_sources(torvane_services PRIVATE ${TORVANE_TRN_OUTPUTS})
