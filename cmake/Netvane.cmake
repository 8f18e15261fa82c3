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

# Engine targets may not use Qt Widgets: this include folder comes first and turns
# any Widgets header into a compile error.
function(netvane_forbid_widgets target)
  target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/no-widgets)
endfunction()
