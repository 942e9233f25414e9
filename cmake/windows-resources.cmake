# The Windows executables' resources: a version resource (product, version,
# description, copyright, seen in the file's properties) and the manifest
# (packaging/windows/ruleport.manifest), one of each per executable.
enable_language(RC)
set(resource_dir ${CMAKE_BINARY_DIR}/resources)
function(windows_resources target description)
  set(name ${target})
  set(version ${PROJECT_VERSION})
  set(version4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
  set(version_commas ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0)
  set(manifest ${resource_dir}/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/ruleport.manifest ${manifest} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/resources.rc.in ${resource_dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${resource_dir}/${target}.rc)
  set_source_files_properties(${resource_dir}/${target}.rc PROPERTIES OBJECT_DEPENDS ${manifest})
endfunction()
windows_resources(ruleport "RULEPORT: exports mail filter rules to a CSV table")
windows_resources(ruleport-shell "RULEPORT's command interpreter for the working copy")
