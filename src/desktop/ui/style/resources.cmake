# The program's compiled-in resources: the style sheet and the images
# (torvane.qrc, in the source tree), and the fonts with their licence, copied
# at build time from Debian's fonts-roboto-unhinted into the build tree and
# compiled from a resource file written there.
target_sources(torvane_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/torvane.qrc)

set(TORVANE_ROBOTO_FONT_DIR "/usr/share/fonts/truetype/roboto/unhinted"
    CACHE PATH "Folder of the Roboto fonts (fonts-roboto-unhinted)")
set(TORVANE_ROBOTO_COPYRIGHT "/usr/share/doc/fonts-roboto-unhinted/copyright"
    CACHE FILEPATH "Licence of the Roboto fonts")

set(_torvane_fonts_dir ${CMAKE_CURRENT_BINARY_DIR}/resources/fonts)
set(_torvane_font_sources
  ${TORVANE_ROBOTO_FONT_DIR}/RobotoTTF/Roboto-Regular.ttf
  ${TORVANE_ROBOTO_FONT_DIR}/RobotoTTF/Roboto-Medium.ttf
  ${TORVANE_ROBOTO_FONT_DIR}/RobotoCondensed-Regular.ttf
  ${TORVANE_ROBOTO_FONT_DIR}/RobotoCondensed-Bold.ttf)
set(_torvane_font_copies "")
set(_torvane_font_entries "")
foreach(_font ${_torvane_font_sources})
  get_filename_component(_name ${_font} NAME)
  add_custom_command(OUTPUT ${_torvane_fonts_dir}/${_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_torvane_fonts_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${_font} ${_torvane_fonts_dir}/${_name}
    DEPENDS ${_font}
    COMMENT "Copying font ${_name}")
  list(APPEND _torvane_font_copies ${_torvane_fonts_dir}/${_name})
  string(APPEND _torvane_font_entries "    <file>${_name}</file>\n")
endforeach()
add_custom_command(OUTPUT ${_torvane_fonts_dir}/Roboto-copyright
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_torvane_fonts_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${TORVANE_ROBOTO_COPYRIGHT} ${_torvane_fonts_dir}/Roboto-copyright
  DEPENDS ${TORVANE_ROBOTO_COPYRIGHT}
  COMMENT "Copying the licence of the Roboto fonts")
list(APPEND _torvane_font_copies ${_torvane_fonts_dir}/Roboto-copyright)
string(APPEND _torvane_font_entries "    <file>Roboto-copyright</file>\n")

file(CONFIGURE OUTPUT ${_torvane_fonts_dir}/torvanefonts.qrc
     CONTENT "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/file\">\n${_torvane_font_entries}  </qresource>\n</RCC>\n"
     @ONLY)
set(_torvane_fonts_rcc ${CMAKE_CURRENT_BINARY_DIR}/resources/qrc_torvanefonts.cpp)
add_custom_command(OUTPUT ${_torvane_fonts_rcc}
  COMMAND Qt6::rcc --name torvanefonts --output ${_torvane_fonts_rcc} ${_torvane_fonts_dir}/torvanefonts.qrc
  DEPENDS ${_torvane_fonts_dir}/torvanefonts.qrc ${_torvane_font_copies}
  COMMENT "Compiling the font resources")
set_source_files_properties(${_torvane_fonts_rcc} PROPERTIES SKIP_AUTOGEN ON GENERATED ON)
target_sources(torvane_ui PRIVATE ${_torvane_fonts_rcc})
