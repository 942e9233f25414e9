# Debian's hardening flags, as dpkg-buildflags gives them with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all: fortified C library calls, the
# stack protector, read-only relocations resolved at load time (relro and
# now) and a position-independent executable. They go into every build of
# the program for an ELF host but the sanitizer's and the fuzzers' (which
# bring checks of their own); fortification needs an optimised build.
option(RULEPORT_HARDEN "Build with Debian's hardening flags (fortify, stack protector, relro, now, PIE)" ON)
if(RULEPORT_HARDEN AND NOT WIN32 AND NOT RULEPORT_SANITIZE AND NOT RULEPORT_FUZZ)
  add_compile_options(
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    -fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
