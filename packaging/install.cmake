# Installation: the program in bin/, its interpreter where the program looks
# for it (libexec/ruleport/ beside bin/, so that a moved tree still works),
# the manual page; and the Debian package of the same tree, made by cpack.
#
# The package keeps to Debian's policy, so that lintian finds nothing: the
# manual page, the changelog and the README compressed with gzip -9n, a
# machine-readable copyright file with the licence, the executables
# hardened (cmake/hardening.cmake), stripped of their symbols and of the
# .comment and .note sections, and linked dynamically, with their library
# dependencies from dpkg-shlibdeps.
include(GNUInstallDirs)
install(TARGETS ruleport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ruleport-shell RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/ruleport)
# The sections that say only which compiler built the executables go, as
# Debian's dh_strip takes them out.
if(CMAKE_OBJCOPY)
  foreach(installed ${CMAKE_INSTALL_BINDIR}/ruleport ${CMAKE_INSTALL_LIBEXECDIR}/ruleport/ruleport-shell)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installed}\"
      COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()

# The README's part for users, for the documentation directory.
set(users_readme ${CMAKE_BINARY_DIR}/users/README.md)
add_custom_command(OUTPUT ${users_readme}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${users_readme}
          -P ${CMAKE_SOURCE_DIR}/packaging/users-readme.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/users-readme.cmake
  VERBATIM)

# gzip -9n: the best compression, and no name or time stamp inside, so the
# same source gives the same bytes.
find_program(GZIP gzip REQUIRED)
set(compressed)
foreach(source doc/ruleport.1 packaging/changelog ${users_readme})
  get_filename_component(name ${source} NAME)
  set(copy ${CMAKE_BINARY_DIR}/compressed/${name})
  get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${GZIP} -9nf ${copy}
    DEPENDS ${source} VERBATIM)
  list(APPEND compressed ${copy}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/compressed/ruleport.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licence is the copyright file's, as Debian's policy asks (a LICENSE
# file beside it would be a second copy).
install(FILES ${CMAKE_BINARY_DIR}/compressed/changelog.gz ${CMAKE_BINARY_DIR}/compressed/README.md.gz
              packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/filters.pce DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME ruleport)
set(CPACK_PACKAGE_VENDOR "RULEPORT contributors")
set(CPACK_PACKAGE_CONTACT "RULEPORT contributors <ruleport@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "export a mail client's filter rules file to a CSV table")
set(CPACK_PACKAGE_DESCRIPTION "RULEPORT turns a mail client's filter rules file into a
semicolon-separated table with one row per rule, which a spreadsheet opens.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://ruleport.example.org/software/ruleport.html")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(RULEPORT_STATIC_RUNTIME AND NOT RULEPORT_SANITIZE AND NOT RULEPORT_FUZZ)
  # Statically linked, for the bench: the package needs no libraries.
elseif(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
