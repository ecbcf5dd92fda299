# tervalix_dialog_fields(<header> <dialog files>...)
# Writes <header>: for each dialog file resources/dialogs/<id>.ui, a namespace
# tervalix::ui::<its QDialog's name in snake case> holding kDialog = <id> and,
# for each widget with a fieldId, k<its name in camel case> = that id. The
# program's code names a dialog's fields through it, so that each number
# stands in its dialog file alone. The header is written at configure time,
# and again (only when its text changes) whenever a dialog file changes.

# first_difference -> kFirstDifference
function(tervalix_camel_case snake out)
  string(REGEX MATCHALL "[^_]+" parts "${snake}")
  set(camel "k")
  foreach(part ${parts})
    string(SUBSTRING "${part}" 0 1 first)
    string(SUBSTRING "${part}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND camel "${first}${rest}")
  endforeach()
  set(${out} "${camel}" PARENT_SCOPE)
endfunction()

# The namespace block of one dialog file.
function(tervalix_dialog_block file out)
  get_filename_component(id "${file}" NAME_WE)
  file(READ "${file}" text)
  set(widget_pattern "<widget class=\"[A-Za-z]+\" name=\"[A-Za-z0-9_]+\"")
  set(field_pattern "<property name=\"fieldId\" stdset=\"0\"><number>[0-9]+</number>")
  string(REGEX MATCHALL "${widget_pattern}|${field_pattern}" tokens "${text}")
  set(block "")
  set(widget "")
  foreach(token ${tokens})
    if(token MATCHES "name=\"([A-Za-z0-9_]+)\"$")
      set(widget "${CMAKE_MATCH_1}")
      if(NOT block)
        string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" space "${widget}")
        string(TOLOWER "${space}" space)
        set(block "namespace ui::${space} {\ninline constexpr int kDialog = ${id};\n")
      endif()
    elseif(token MATCHES "<number>([0-9]+)</number>")
      tervalix_camel_case("${widget}" name)
      string(APPEND block "inline constexpr int ${name} = ${CMAKE_MATCH_1};\n")
    endif()
  endforeach()
  set(${out} "${block}}  // namespace ui::${space}\n" PARENT_SCOPE)
endfunction()

function(tervalix_dialog_fields header)
  set(text "// Written by the build from resources/dialogs/*.ui (cmake/dialog_fields.cmake):\n")
  string(APPEND text "// the id of each dialog and of each of its fields, by the names the dialog\n")
  string(APPEND text "// file gives them. Edit the dialog files, not this.\n#pragma once\n\nnamespace tervalix {\n")
  foreach(file ${ARGN})
    tervalix_dialog_block("${file}" block)
    string(APPEND text "\n${block}")
  endforeach()
  string(APPEND text "\n}  // namespace tervalix\n")
  file(CONFIGURE OUTPUT "${header}" CONTENT "${text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
endfunction()
