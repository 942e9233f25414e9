# What the POSIX host offers beyond POSIX itself. Each feature is one
# definition RULEPORT_HAVE_<NAME>, 1 or 0, seen by every source; the code
# has a portable fallback for each 0. RULEPORT_HOST_FALLBACKS builds every
# fallback on a host that has them all (Linux), so that they are tested.
# The names of the features a build has reach the program tests as
# RULEPORT_HOST_FEATURES, so that a test of a weaker fallback knows which
# behaviour to expect.
include(CheckSymbolExists)
include(CheckCXXSourceCompiles)

option(RULEPORT_HOST_FALLBACKS "Build the portable fallback of every host feature (for their tests)" OFF)

set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
check_symbol_exists(pipe2 "fcntl.h;unistd.h" host_pipe2)
check_symbol_exists(copy_file_range "unistd.h" host_copy_file_range)
check_symbol_exists(SEEK_DATA "unistd.h" host_seek_data)
check_symbol_exists(getauxval "sys/auxv.h" host_getauxval)
check_symbol_exists(SIGRTMIN "signal.h" host_realtime_signals)
check_symbol_exists(SI_KERNEL "signal.h" host_si_kernel)
check_symbol_exists(O_PATH "fcntl.h" host_o_path)
check_symbol_exists(F_OFD_GETLK "fcntl.h" host_ofd_locks)
check_symbol_exists(CLOCK_MONOTONIC_COARSE "time.h" host_coarse_clock)
check_cxx_source_compiles("#include <errno.h>
int main() { return ENOMEDIUM + EMEDIUMTYPE; }" host_medium_errors)
unset(CMAKE_REQUIRED_DEFINITIONS)
# What no symbol tells: Linux's own file system of the process, and its
# abstract namespace of unix sockets; and terminals that poll(2) can wait
# on, which macOS documents as unsupported for devices.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(host_proc_self_exe ON)
  set(host_abstract_sockets ON)
endif()
if(NOT APPLE)
  set(host_terminal_poll ON)
endif()

set(host_features pipe2 copy_file_range seek_data getauxval realtime_signals si_kernel o_path
    ofd_locks coarse_clock medium_errors proc_self_exe abstract_sockets terminal_poll)
set(RULEPORT_HOST_FEATURES "")
foreach(feature ${host_features})
  string(TOUPPER ${feature} name)
  if(host_${feature} AND NOT RULEPORT_HOST_FALLBACKS)
    add_compile_definitions(RULEPORT_HAVE_${name}=1)
    list(APPEND RULEPORT_HOST_FEATURES ${feature})
  else()
    add_compile_definitions(RULEPORT_HAVE_${name}=0)
  endif()
endforeach()
string(REPLACE ";" " " RULEPORT_HOST_FEATURES "${RULEPORT_HOST_FEATURES}")
if(RULEPORT_HOST_FALLBACKS)
  message(STATUS "Host features: every portable fallback, by RULEPORT_HOST_FALLBACKS")
else()
  message(STATUS "Host features: ${RULEPORT_HOST_FEATURES}")
endif()
