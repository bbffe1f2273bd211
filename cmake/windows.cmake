# Windows resources of milmm.exe (packaging/windows/): manifest and version information.
enable_language(RC)  # windres, named by the toolchain file

# Adds the resources to TARGET and makes it a GUI program (no console window).
function(milmm_windows_resources target)
  set(MILMM_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(MILMM_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(source_dir ${PROJECT_SOURCE_DIR}/packaging/windows)
  set(MILMM_RESOURCE_DIR ${PROJECT_BINARY_DIR}/packaging/windows)
  configure_file(${source_dir}/milmm.exe.manifest ${MILMM_RESOURCE_DIR}/milmm.exe.manifest @ONLY)
  configure_file(${source_dir}/milmm.rc.in ${MILMM_RESOURCE_DIR}/milmm.rc @ONLY)
  target_sources(${target} PRIVATE ${MILMM_RESOURCE_DIR}/milmm.rc)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
