# Run by `cmake --install`: writes the desktop entry with the program's
# installed path, which is known only once the install's prefix is.
# In: QUON_BINDIR (relative to the prefix, or absolute), QUON_DESKTOP_IN,
# QUON_DESKTOP_OUT; CMAKE_INSTALL_PREFIX as the install sets it.
if(IS_ABSOLUTE "${QUON_BINDIR}")
  set(QUON_EXEC "${QUON_BINDIR}/quondemo")
else()
  set(QUON_EXEC "${CMAKE_INSTALL_PREFIX}/${QUON_BINDIR}/quondemo")
endif()
# The desktop entry's quoting: a path with a space, a quote or a backslash
# goes in double quotes, those two characters escaped.
if(QUON_EXEC MATCHES "[ \t\"\\\\`$]")
  string(REPLACE "\\" "\\\\" QUON_EXEC "${QUON_EXEC}")
  string(REPLACE "\"" "\\\"" QUON_EXEC "${QUON_EXEC}")
  string(REPLACE "`" "\\`" QUON_EXEC "${QUON_EXEC}")
  string(REPLACE "$" "\\$" QUON_EXEC "${QUON_EXEC}")
  set(QUON_EXEC "\"${QUON_EXEC}\"")
endif()
configure_file("${QUON_DESKTOP_IN}" "${QUON_DESKTOP_OUT}" @ONLY)
