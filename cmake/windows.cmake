# Windows resources of milmm.exe (win/): manifest and version information.
enable_language(RC)  # windres, named by the toolchain file

# Adds the resources to TARGET and makes it a GUI program (no console window).
function(milmm_windows_resources target)
  set(MILMM_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(MILMM_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(dir ${PROJECT_SOURCE_DIR}/win)
  set(CMAKE_CURRENT_BINARY_DIR ${PROJECT_BINARY_DIR}/win)
  configure_file(${dir}/milmm.exe.manifest ${CMAKE_CURRENT_BINARY_DIR}/milmm.exe.manifest @ONLY)
  configure_file(${dir}/milmm.rc.in ${CMAKE_CURRENT_BINARY_DIR}/milmm.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/milmm.rc)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
