# Helpers shared by the targets.

# Sources of a folder (non-recursive); new files are picked up at build time.
function(netvane_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Engine targets may not use Qt Widgets: a generated include folder that comes first
# holds a header that stops the compile for every Widgets header, in both the
# <QWidget> and the <QtWidgets/QWidget> spelling.
function(netvane_no_widgets_dir out)
  set(dir ${PROJECT_BINARY_DIR}/no-widgets)
  set(${out} ${dir} PARENT_SCOPE)
  if(EXISTS ${dir}/.done)
    return()
  endif()
  get_target_property(incs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  set(headers)
  foreach(inc IN LISTS incs)
    if(inc MATCHES "/QtWidgets$" AND IS_DIRECTORY ${inc})
      file(GLOB found RELATIVE ${inc} ${inc}/*)
      list(APPEND headers ${found})
    endif()
  endforeach()
  if(NOT headers)
    message(FATAL_ERROR "Qt Widgets headers not found; cannot guard the engine targets")
  endif()
  set(text "#error \"Qt Widgets used in an engine target: move this code into a ui/ folder\"\n")
  foreach(h IN LISTS headers)
    # <QtWidgets> names the folder here, and no engine include path leads to the real one.
    if(NOT h STREQUAL "QtWidgets")
      file(WRITE ${dir}/${h} "${text}")
    endif()
    file(WRITE ${dir}/QtWidgets/${h} "${text}")
  endforeach()
  file(WRITE ${dir}/.done "")
endfunction()

function(netvane_forbid_widgets target)
  netvane_no_widgets_dir(dir)
  target_include_directories(${target} BEFORE PRIVATE ${dir})
endfunction()

# The window layers above the engine, as folders of src/, bottom up: uikit (what
# tool pages build on), the tools' ui/ folders, the shell (main window).
set(NETVANE_UIKIT_DIRS uikit)
set(NETVANE_TOOL_UI_DIRS net/ui scanners/ui clients/ui monitors/ui snmp/ui)
set(NETVANE_SHELL_DIRS shell)

# A lower layer may not include the headers of a layer above it: a generated
# include folder that comes first holds, for every header of those layers'
# folders, a header of the same path that stops the compile. Made at configure
# time; the globs make a new or removed header run it again.
# layer: engine (everything below the window layers), uikit or tools.
function(netvane_forbid_above target layer)
  if(layer STREQUAL "engine")
    set(folders ${NETVANE_UIKIT_DIRS} ${NETVANE_TOOL_UI_DIRS} ${NETVANE_SHELL_DIRS})
  elseif(layer STREQUAL "uikit")
    set(folders ${NETVANE_TOOL_UI_DIRS} ${NETVANE_SHELL_DIRS})
  elseif(layer STREQUAL "tools")
    set(folders ${NETVANE_SHELL_DIRS})
  else()
    message(FATAL_ERROR "netvane_forbid_above: unknown layer ${layer}")
  endif()
  set(dir ${PROJECT_BINARY_DIR}/layer-guard/${target})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(folder IN LISTS folders)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
    foreach(h IN LISTS headers)
      file(WRITE ${dir}/${h} "#error \"Layer above included: ${h} is above this ${layer} target\"\n")
    endforeach()
  endforeach()
  target_include_directories(${target} BEFORE PRIVATE ${dir})
endfunction()
