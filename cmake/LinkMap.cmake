# add_link_map(<target>): the linker writes a map of <target>'s link to
# <tree>/link-maps/<file name>.map: which archive members it took and why, and
# every input section. scripts/sbom reads these maps to list the third-party
# code inside each deliverable; the map changes nothing in the file itself.
set(ZANTIQ_LINK_MAPS ${CMAKE_BINARY_DIR}/link-maps)
file(MAKE_DIRECTORY ${ZANTIQ_LINK_MAPS})
function(add_link_map target)
  target_link_options(${target} PRIVATE
    "-Wl,-Map=${ZANTIQ_LINK_MAPS}/$<TARGET_FILE_NAME:${target}>.map")
endfunction()
