# The skin's pictures: SVG sources in res/Skin/Source/, listed in images.txt,
# drawn to PNG beside the program at build time. A ".svg.in" source is a
# template whose @NAME@ fields the list fills in.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

# Sets NAME to value for each "NAME=value" of the list, for a template's @NAME@.
macro(skin_set_fields list_var)
  foreach(field IN LISTS ${list_var})
    string(FIND "${field}" "=" eq)
    string(SUBSTRING "${field}" 0 ${eq} key)
    math(EXPR after "${eq} + 1")
    string(SUBSTRING "${field}" ${after} -1 value)
    set(${key} "${value}")
  endforeach()
endmacro()

set(skin_source_dir ${CMAKE_SOURCE_DIR}/res/Skin/Source)
set(skin_out_dir ${CMAKE_BINARY_DIR}/bin/res/Skin)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${skin_source_dir}/images.txt)
file(STRINGS ${skin_source_dir}/images.txt skin_image_lines)
set(skin_pngs)
foreach(line IN LISTS skin_image_lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  string(REPLACE "|" ";" fields "${line}")
  list(POP_FRONT fields png source)
  set(svg ${skin_source_dir}/${source})
  if(source MATCHES "\\.in$")
    # Fill the template's fields; each PNG gets its own filled copy.
    skin_set_fields(fields)
    string(REPLACE "/" "_" flat "${png}")
    set(svg ${CMAKE_BINARY_DIR}/skin_svg/${flat}.svg)
    configure_file(${skin_source_dir}/${source} ${svg} @ONLY)
  endif()
  set(out ${skin_out_dir}/${png})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${skin_out_dir}/Image
    COMMAND ${RSVG_CONVERT} -f png -o ${out} ${svg}
    DEPENDS ${svg} ${skin_source_dir}/${source}
    VERBATIM)
  list(APPEND skin_pngs ${out})
endforeach()
add_custom_target(skin_images DEPENDS ${skin_pngs})

# The skin's animations: each frame drawn from a ".svg.in" template whose
# @ANGLE@ field turns through a full circle over the frames (and whose other
# fields the list fills in), then the frames assembled into one looping GIF.
# animations.txt: <gif below the skin folder>|<template>|<frames>|<ms per frame>|NAME=value ...
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${skin_source_dir}/animations.txt)
file(STRINGS ${skin_source_dir}/animations.txt skin_animation_lines)
set(skin_gifs)
foreach(line IN LISTS skin_animation_lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  string(REPLACE "|" ";" fields "${line}")
  list(POP_FRONT fields gif source frame_count delay)
  skin_set_fields(fields)
  string(REPLACE "/" "_" flat "${gif}")
  set(frame_pngs)
  math(EXPR last "${frame_count} - 1")
  foreach(FRAME RANGE ${last})
    math(EXPR ANGLE "${FRAME} * 360 / ${frame_count}")
    set(svg ${CMAKE_BINARY_DIR}/skin_svg/${flat}.${FRAME}.svg)
    set(png ${CMAKE_BINARY_DIR}/skin_frames/${flat}.${FRAME}.png)
    configure_file(${skin_source_dir}/${source} ${svg} @ONLY)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/skin_frames
      COMMAND ${RSVG_CONVERT} -f png -o ${png} ${svg}
      DEPENDS ${svg} ${skin_source_dir}/${source}
      VERBATIM)
    list(APPEND frame_pngs ${png})
  endforeach()
  set(out ${skin_out_dir}/${gif})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${skin_out_dir}/Image
    COMMAND $<TARGET_FILE:skin-gif> ${out} ${delay} ${frame_pngs}
    DEPENDS skin-gif ${frame_pngs}
    VERBATIM)
  list(APPEND skin_gifs ${out})
endforeach()
add_custom_target(skin_animations DEPENDS ${skin_gifs})
add_dependencies(skin_images skin_animations)
