# pellowmar_embed_files(<target> <symbol-prefix> FILES f1 f2 ...)
# Compiles data files into the target as byte arrays, so that tables and fonts
# travel inside the binary. For each file a function
#   std::string_view pellowmar::embedded::<prefix>_<stem>()
# is generated, where <stem> is the file name with non-identifier characters
# replaced by underscores.
function(pellowmar_embed_files target prefix)
  cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  file(MAKE_DIRECTORY ${out_dir})
  foreach(input IN LISTS ARG_FILES)
    get_filename_component(abs ${input} ABSOLUTE)
    get_filename_component(name ${input} NAME)
    string(MAKE_C_IDENTIFIER "${prefix}_${name}" symbol)
    set(output ${out_dir}/${symbol}.cpp)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${output} -DSYMBOL=${symbol}
              -P ${PROJECT_SOURCE_DIR}/cmake/PellowmarEmbedOne.cmake
      DEPENDS ${abs} ${PROJECT_SOURCE_DIR}/cmake/PellowmarEmbedOne.cmake
      VERBATIM)
    target_sources(${target} PRIVATE ${output})
  endforeach()
endfunction()
