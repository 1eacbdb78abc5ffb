# Run at the end of `cmake --install`. A direct install refreshes the
# desktop's caches, so that the page file type and its link to the launcher
# work at once. An install into DESTDIR is a staging tree or a package, whose
# caches are refreshed where it is finally installed (dpkg's triggers do it).
if("$ENV{DESTDIR}" STREQUAL "")
  set(share "${CMAKE_INSTALL_PREFIX}/${LM_INSTALL_DATADIR}")
  find_program(update_mime update-mime-database)
  if(update_mime)
    execute_process(COMMAND "${update_mime}" "${share}/mime")
  endif()
  find_program(update_desktop update-desktop-database)
  if(update_desktop)
    execute_process(COMMAND "${update_desktop}" -q "${share}/applications")
  endif()
  # Only an existing icon cache: a new one would hide icons that other
  # programs install later without refreshing it.
  find_program(update_icons gtk-update-icon-cache)
  if(update_icons AND EXISTS "${share}/icons/hicolor/icon-theme.cache")
    execute_process(COMMAND "${update_icons}" -q -t -f "${share}/icons/hicolor")
  endif()
endif()
