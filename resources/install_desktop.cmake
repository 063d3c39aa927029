# Run by `cmake --install` after the program, its link and its icons are in place:
# installs the desktop entry, naming the installed program by its absolute path (so it
# starts where bin/ is not on PATH), and refreshes the desktop caches the install
# touches, where their tools are installed. Set before it runs:
#   TAVRO_DESKTOP_TEMPLATE  the entry written by the build, with @EXEC@ left in it
#   TAVRO_STAGING_DIR       a folder of the build to write the finished entry into
#   TAVRO_APP_DIR           the program's folder, relative to the prefix (or absolute)
#   TAVRO_DATA_DIR          the data folder, relative to the prefix (or absolute)
#   TAVRO_DESKTOP_ID        the entry's name, without ".desktop"

foreach(dir APP DATA)
  if(IS_ABSOLUTE "${TAVRO_${dir}_DIR}")
    set(${dir} "${TAVRO_${dir}_DIR}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${TAVRO_${dir}_DIR}")
  endif()
endforeach()

# Exec's program as desktop files want it: in double quotes, with ",
# `, $ and \ escaped, when it holds a reserved character; then % doubled and every \
# doubled again, as in any string value of the file.
set(exec "${APP}/tavro")
if(exec MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")

file(READ "${TAVRO_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@EXEC@" "${exec}" entry "${entry}")
file(MAKE_DIRECTORY "${TAVRO_STAGING_DIR}")
file(WRITE "${TAVRO_STAGING_DIR}/${TAVRO_DESKTOP_ID}.desktop" "${entry}")
file(INSTALL DESTINATION "${DATA}/applications" TYPE FILE FILES "${TAVRO_STAGING_DIR}/${TAVRO_DESKTOP_ID}.desktop")

# The caches are the desktop's, shared with every other program: they are refreshed, not
# listed in the manifest. A staged install (DESTDIR, for a package) leaves them to the
# package manager.
if("$ENV{DESTDIR}" STREQUAL "")
  find_program(TAVRO_UPDATE_DESKTOP_DATABASE update-desktop-database)
  if(TAVRO_UPDATE_DESKTOP_DATABASE)
    message(STATUS "Updating the desktop database: ${DATA}/applications")
    execute_process(COMMAND "${TAVRO_UPDATE_DESKTOP_DATABASE}" -q "${DATA}/applications")
  endif()
  # GTK's icon cache, where the theme folder has one: a stale cache hides new icons.
  find_program(TAVRO_UPDATE_ICON_CACHE gtk-update-icon-cache)
  if(TAVRO_UPDATE_ICON_CACHE AND EXISTS "${DATA}/icons/hicolor/icon-theme.cache")
    message(STATUS "Updating the icon cache: ${DATA}/icons/hicolor")
    execute_process(COMMAND "${TAVRO_UPDATE_ICON_CACHE}" -q -f -t "${DATA}/icons/hicolor")
  endif()
endif()
