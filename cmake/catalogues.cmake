# The command-line program's texts in other languages, by GNU gettext's conventions:
# po/LANGUAGE.po translates the English texts the sources give to Translated(), msgfmt
# (Debian's gettext) compiles each at build time, and the program carries the compiled
# catalogues in itself (src/cli/message_catalogue.h), so that the one file of the
# Windows zip speaks Polish too. The build stops when a text of the sources has no
# translation (xgettext lists them, msgcmp compares), or a translation's %s do not
# match its text's (msgfmt --check).
#
# transformacja_catalogues(TARGET SOURCE...): TARGET carries the catalogues of the texts
# of SOURCE....
set(TRANSFORMACJA_LANGUAGES pl)
find_program(TRANSFORMACJA_MSGFMT msgfmt REQUIRED)
find_program(TRANSFORMACJA_XGETTEXT xgettext REQUIRED)
find_program(TRANSFORMACJA_MSGCMP msgcmp REQUIRED)

function(transformacja_catalogues target)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/po")
  file(MAKE_DIRECTORY "${dir}")
  set(sources ${ARGN})
  list(TRANSFORM sources PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  add_custom_command(OUTPUT "${dir}/${target}.pot"
    COMMAND "${TRANSFORMACJA_XGETTEXT}" --language=C++ --from-code=UTF-8 --keyword=Translated --keyword=TranslatedLater
            --package-name=transformacja --no-location -o "${dir}/${target}.pot" ${sources}
    DEPENDS ${sources} VERBATIM)
  set(compiled)
  foreach(language IN LISTS TRANSFORMACJA_LANGUAGES)
    set(po "${PROJECT_SOURCE_DIR}/po/${language}.po")
    add_custom_command(OUTPUT "${dir}/${language}.mo"
      COMMAND "${TRANSFORMACJA_MSGCMP}" "${po}" "${dir}/${target}.pot"
      COMMAND "${TRANSFORMACJA_MSGFMT}" --check -o "${dir}/${language}.mo" "${po}"
      DEPENDS "${po}" "${dir}/${target}.pot" VERBATIM)
    list(APPEND compiled "${dir}/${language}.mo")
  endforeach()
  add_custom_command(OUTPUT "${dir}/cli_catalogues.cpp"
    COMMAND "${CMAKE_COMMAND}" -DOUTPUT=${dir}/cli_catalogues.cpp "-DLANGUAGES=${TRANSFORMACJA_LANGUAGES}"
            -DMO_DIR=${dir} -P "${PROJECT_SOURCE_DIR}/cmake/embed-catalogues.cmake"
    DEPENDS ${compiled} "${PROJECT_SOURCE_DIR}/cmake/embed-catalogues.cmake" VERBATIM)
  target_sources(${target} PRIVATE "${dir}/cli_catalogues.cpp")
endfunction()
