# Gives a library an include path of its own: a folder in the build tree
# that holds only a link named after the library's folder, to that folder.
# "conversion/conversion.hpp" then resolves for the library and whatever
# links it, and "window/app.hpp" does not unless window is linked too; with
# the whole source root as the path, nothing but review would stop
# conversion/ from including window/.
function(milmm_include_root target)
  get_target_property(source ${target} SOURCE_DIR)
  get_filename_component(name ${source} NAME)
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${source} ${root}/${name} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
