# The Windows build's packaging: korvel-cli.exe gets its icon and version information as
# resources. packaging/build-windows-zip makes the zip from this build.
enable_language(RC)
set(KORVEL_ICO ${CMAKE_CURRENT_BINARY_DIR}/korvel.ico)
set(KORVEL_ICON_PNGS)
set(KORVEL_ICON_FILES)
foreach(size 16 24 32 48 64 256)
  list(APPEND KORVEL_ICON_PNGS ${size}:${CMAKE_CURRENT_SOURCE_DIR}/icons/korvel-${size}.png)
  list(APPEND KORVEL_ICON_FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/korvel-${size}.png)
endforeach()
add_custom_command(OUTPUT ${KORVEL_ICO}
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/make-ico ${KORVEL_ICO} ${KORVEL_ICON_PNGS}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/make-ico ${KORVEL_ICON_FILES}
  COMMENT "Packing korvel.ico" VERBATIM)
configure_file(windows/korvel-cli.rc.in ${CMAKE_CURRENT_BINARY_DIR}/korvel-cli.rc @ONLY)
add_custom_target(korvel_ico DEPENDS ${KORVEL_ICO})
target_sources(korvel-cli PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/korvel-cli.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/korvel-cli.rc TARGET_DIRECTORY korvel-cli
  PROPERTIES OBJECT_DEPENDS ${KORVEL_ICO})
add_dependencies(korvel-cli korvel_ico)

# The installation the Windows installer (make-installer) packs: the programs in bin\, and the
# default pictures and sample cards in share\korvel\ (data/), where installed programs find them.
install(TARGETS korvel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(KORVEL_APP)
  install(TARGETS korvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
