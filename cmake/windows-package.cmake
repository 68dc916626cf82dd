# `cmake --build <dir> --target package` makes the Windows zip: the .exe, a
# short read-me in Chinese and the manual as plain text. The two texts are
# UTF-8 with a byte-order mark and CRLF line ends, as Notepad on every
# Windows still in use reads them right.
find_program(O2T_GROFF groff REQUIRED)

set(o2t_windows_texts "${CMAKE_BINARY_DIR}/windows-zip")
set(o2t_manual_text "${o2t_windows_texts}/orvik2telmaro-manual.txt")
set(o2t_readme_text "${o2t_windows_texts}/README.txt")
add_custom_command(
  OUTPUT "${o2t_manual_text}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${o2t_windows_texts}"
  COMMAND sh -c "printf '\\357\\273\\277' >\"$1\" && \"$2\" -k -t -man -Tutf8 -P-cbou \"$3\" | sed 's/$/\\r/' >>\"$1\""
          sh "${o2t_manual_text}" "${O2T_GROFF}" "${CMAKE_SOURCE_DIR}/doc/orvik2telmaro.1"
  DEPENDS "${CMAKE_SOURCE_DIR}/doc/orvik2telmaro.1"
  COMMENT "Rendering the manual as text for Windows"
  VERBATIM)
add_custom_command(
  OUTPUT "${o2t_readme_text}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${o2t_windows_texts}"
  COMMAND sh -c "printf '\\357\\273\\277' >\"$1\" && sed 's/$/\\r/' \"$2\" >>\"$1\""
          sh "${o2t_readme_text}" "${CMAKE_SOURCE_DIR}/doc/windows-readme.zh.txt"
  DEPENDS "${CMAKE_SOURCE_DIR}/doc/windows-readme.zh.txt"
  COMMENT "Preparing the Chinese read-me for Windows"
  VERBATIM)
add_custom_target(o2t_windows_texts ALL DEPENDS "${o2t_manual_text}" "${o2t_readme_text}")

install(TARGETS orvik2telmaro RUNTIME DESTINATION . COMPONENT windows-zip)
install(FILES "${o2t_readme_text}" "${o2t_manual_text}" DESTINATION . COMPONENT windows-zip)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orvik2telmaro)
set(CPACK_PACKAGE_FILE_NAME "orvik2telmaro-${PROJECT_VERSION}-windows-x86_64")
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL windows-zip)
set(CPACK_STRIP_FILES ON)
include(CPack)
