# Windows resources of milmm.exe (packaging/windows/): manifest, version
# information and the icon, made from milmm.svg.
enable_language(RC)  # windres, named by the toolchain file

# Makes the .ico ICO from the drawing SVG: one PNG per size Windows asks for,
# from the list view's 16 px to the 256 px of large icons, which is kept as a
# PNG inside the .ico (the others as bitmaps, which older Windows reads).
function(milmm_windows_icon svg ico)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(ICOTOOL icotool REQUIRED)
  set(sizes 16 24 32 48 64)
  set(pngs)
  foreach(size IN LISTS sizes ITEMS 256)
    string(REGEX REPLACE "\\.ico$" "-${size}.png" png ${ico})
    add_custom_command(OUTPUT ${png}
                       COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
                       DEPENDS ${svg} VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  list(POP_BACK pngs large)
  add_custom_command(OUTPUT ${ico}
                     COMMAND ${ICOTOOL} -c -o ${ico} ${pngs} -r ${large}
                     DEPENDS ${pngs} ${large} VERBATIM)
endfunction()

# Adds the resources to TARGET and makes it a GUI program (no console window).
function(milmm_windows_resources target)
  set(MILMM_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(MILMM_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(source_dir ${PROJECT_SOURCE_DIR}/packaging/windows)
  set(MILMM_RESOURCE_DIR ${PROJECT_BINARY_DIR}/packaging/windows)
  configure_file(${source_dir}/milmm.exe.manifest ${MILMM_RESOURCE_DIR}/milmm.exe.manifest @ONLY)
  configure_file(${source_dir}/milmm.rc.in ${MILMM_RESOURCE_DIR}/milmm.rc @ONLY)
  milmm_windows_icon(${source_dir}/milmm.svg ${MILMM_RESOURCE_DIR}/milmm.ico)
  target_sources(${target} PRIVATE ${MILMM_RESOURCE_DIR}/milmm.rc)
  set_source_files_properties(${MILMM_RESOURCE_DIR}/milmm.rc PROPERTIES
                              OBJECT_DEPENDS ${MILMM_RESOURCE_DIR}/milmm.ico)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
