# The pages and netvane-cli print the same lines (offscreen window in the client namespace).
add_executable(netvane_lab_panes ${CMAKE_CURRENT_LIST_DIR}/../panes/pane_cli_test.cpp)
target_link_libraries(netvane_lab_panes PRIVATE netvane_ui Qt6::Test)
target_compile_definitions(netvane_lab_panes PRIVATE NETVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
netvane_lab_test(NAME panes LOCKS nvlab-r1 COMMAND env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:netvane_lab_panes>)
set_tests_properties(lab.panes PROPERTIES SKIP_REGULAR_EXPRESSION "${NETVANE_QTEST_SKIPPED}")
