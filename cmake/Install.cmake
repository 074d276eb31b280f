# What `make install` puts where, and the Debian package that `make package`
# builds from the same rules with CPack.  Included from the top-level
# CMakeLists.txt after the pentari_bin and pentari_editor targets.  `make uninstall` is in
# cmake/Uninstall.cmake.
include(GNUInstallDirs)

# ---- where the installed program finds its images ----
# The compiled-in directory, and the same directory relative to the installed
# binary, for an installation that was moved elsewhere as a whole.
set(PENTARI_INSTALLED_PIXMAP_DIR "${CMAKE_INSTALL_FULL_DATADIR}/pentari/res")
file(RELATIVE_PATH pentari_pixmap_dir_from_bindir "${CMAKE_INSTALL_FULL_BINDIR}"
  "${PENTARI_INSTALLED_PIXMAP_DIR}")
target_compile_definitions(pentari_editor PRIVATE
  PENTARI_INSTALLED_PIXMAP_DIR="${PENTARI_INSTALLED_PIXMAP_DIR}"
  PENTARI_PIXMAP_DIR_FROM_BINDIR="${pentari_pixmap_dir_from_bindir}")

# ---- compressed documents, as Debian wants them ----
function(pentari_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c '${source}' > '${output}'"
    DEPENDS ${source}
    VERBATIM)
endfunction()
set(pentari_man_page_gz "${PROJECT_BINARY_DIR}/pentari.1.gz")
set(pentari_changelog_gz "${PROJECT_BINARY_DIR}/changelog.gz")
pentari_gzip("${PROJECT_SOURCE_DIR}/data/pentari.1" "${pentari_man_page_gz}")
pentari_gzip("${PROJECT_SOURCE_DIR}/data/changelog" "${pentari_changelog_gz}")
add_custom_target(pentari_documents ALL DEPENDS "${pentari_man_page_gz}" "${pentari_changelog_gz}")

# ---- the install rules ----
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# pentari starts pentari-editor and loads pentari-rsvg.so from its own folder.
install(TARGETS pentari_bin pentari_editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pentari_rsvg LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB pentari_images CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/res/*.png")
install(FILES ${pentari_images} DESTINATION ${CMAKE_INSTALL_DATADIR}/pentari/res)
install(FILES data/pentari.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/org.pentari.Pentari.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES res/main.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
  RENAME pentari.png)
install(FILES scripts/icons/main.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME pentari.svg)
install(FILES "${pentari_man_page_gz}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/copyright "${pentari_changelog_gz}" DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- the Debian package ----
set(PENTARI_PACKAGE_MAINTAINER "The Pentari developers <pentari@example.org>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pentari)
set(CPACK_PACKAGE_VENDOR "The Pentari developers")
set(CPACK_PACKAGE_CONTACT "${PENTARI_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small vector drawing editor for X11")
# Lines of at most 80 characters, as Debian asks of the extended description.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Pentari is a small interactive vector drawing editor with a GTK+ 2 user"
  "interface. You draw lines, polylines, triangles, rectangles, ellipses and"
  "polygons click by click, write texts in a font of your choice, pick them by"
  "a click or a dragged rectangle, move, group, ungroup and delete them, and"
  "give them outline and fill colours, dashes and line widths. Every change"
  "can be undone. Drawings are saved as SVG and exported as PNG, PDF or SVG."
  "The view zooms, scrolls and can snap clicks to a grid.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
# Debian packages live under /usr, whatever prefix `make install` uses.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
