# Where an installation puts things. On Windows the suite's layout: the
# installation root is the prefix and the programs are in its BIN folder. On
# the other systems the programs go to <prefix>/bin and the installation root
# (templates, scripts, documents, the folders the suite names relative to it)
# is <prefix>/share/pux, which the installed pux takes as its default root.

include_guard(GLOBAL)
include(GNUInstallDirs)

if(WIN32)
  set(PUX_INSTALL_BINDIR BIN)
  set(PUX_INSTALL_ROOTDIR .)
else()
  set(PUX_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(PUX_INSTALL_ROOTDIR ${CMAKE_INSTALL_DATADIR}/pux)
endif()

# How the program reaches the root from its own folder (compiled into it).
file(RELATIVE_PATH PUX_INSTALL_ROOT_FROM_BIN /prefix/${PUX_INSTALL_BINDIR} /prefix/${PUX_INSTALL_ROOTDIR})
cmake_path(GET PUX_INSTALL_BINDIR FILENAME PUX_INSTALL_BIN_NAME)
