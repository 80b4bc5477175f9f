# The TrueType files of the GL text are compiled in as uuencoded line tables.
# They are generated at build time from the installed Liberation fonts and
# never kept in the source tree.
#
# rt_add_embedded_fonts(TARGET)
#   Adds the generated table sources to TARGET. RT_LIBERATION_FONT_DIR names
#   the directory of the TrueType files.
#
# Script mode (cmake -P this file) writes one table source:
#   -DUUENCODE=... -DINPUT=font.ttf -DNAME=font.ttf -DSYMBOL=... -DOUTPUT=x.cpp

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${UUENCODE}" "${INPUT}" "${NAME}"
                  OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "uuencode of ${INPUT} failed: ${rc}")
  endif()
  if(NOT text MATCHES "\n`\nend\n$")
    message(FATAL_ERROR "Unexpected uuencode output for ${INPUT}")
  endif()
  string(REGEX MATCH "^begin ([0-7]+) ([^\n]*)\n" first "${text}")
  set(mode "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  if(first STREQUAL "" OR NOT name STREQUAL NAME)
    message(FATAL_ERROR "Unexpected uuencode output for ${INPUT}")
  endif()
  # uuencode writes the mode without leading zeros; the tables carry three
  # digits.
  string(LENGTH "${mode}" len)
  if(len GREATER 3)
    message(FATAL_ERROR "Unexpected file mode ${mode} of ${INPUT}")
  endif()
  while(len LESS 3)
    string(PREPEND mode "0")
    math(EXPR len "${len} + 1")
  endwhile()
  string(REGEX REPLACE "^begin [0-7]+ " "begin ${mode} " text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  # C string literals: backslash and quote escaped, '?' too (no trigraphs).
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "?" "\\?" text "${text}")
  string(REPLACE "\n" "\",\n    \"" text "${text}")
  file(WRITE "${OUTPUT}.tmp"
    "// Generated at build time from ${INPUT}; do not edit.\n"
    "#include \"base/RtFontTables.h\"\n\n"
    "const char* const ${SYMBOL}[] = {\n"
    "    \"${text}\",\n"
    "    nullptr\n"
    "};\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(RT_EMBEDDED_FONTS_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(rt_add_embedded_fonts target)
  set(RT_LIBERATION_FONT_DIR "/usr/share/fonts/truetype/liberation"
      CACHE PATH "Directory of the Liberation TrueType files compiled into the GL text")
  find_program(RT_UUENCODE uuencode)
  if(NOT RT_UUENCODE)
    message(FATAL_ERROR "uuencode (sharutils) is needed to embed the fonts")
  endif()
  set(outdir "${CMAKE_CURRENT_BINARY_DIR}/generated")
  file(MAKE_DIRECTORY "${outdir}")
  set(sources)
  foreach(family Sans Mono)
    foreach(style Regular Bold Italic BoldItalic)
      set(file "Liberation${family}-${style}.ttf")
      set(input "${RT_LIBERATION_FONT_DIR}/${file}")
      if(NOT EXISTS "${input}")
        message(FATAL_ERROR "Font file ${input} not found (install fonts-liberation or set RT_LIBERATION_FONT_DIR)")
      endif()
      set(output "${outdir}/RtFontTableLiberation${family}${style}.cpp")
      add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" "-DUUENCODE=${RT_UUENCODE}" "-DINPUT=${input}"
                "-DNAME=${file}" "-DSYMBOL=RtFontTableLiberation${family}${style}"
                "-DOUTPUT=${output}" -P "${RT_EMBEDDED_FONTS_SCRIPT}"
        DEPENDS "${input}" "${RT_EMBEDDED_FONTS_SCRIPT}"
        COMMENT "Embedding ${file}"
        VERBATIM)
      list(APPEND sources "${output}")
    endforeach()
  endforeach()
  target_sources(${target} PRIVATE ${sources})
endfunction()
