# The pages and netvane-cli print the same lines (offscreen window in the client namespace).
add_executable(netvane_lab_panes ${CMAKE_CURRENT_LIST_DIR}/../panes/pane_cli_test.cpp)
target_link_libraries(netvane_lab_panes PRIVATE netvane_ui Qt6::Test)
target_compile_definitions(netvane_lab_panes PRIVATE NETVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
netvane_lab_test(NAME panes LOCKS nvlab-r1 COMMAND env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:netvane_lab_panes>)
set_tests_properties(lab.panes PROPERTIES SKIP_REGULAR_EXPRESSION "${NETVANE_QTEST_SKIPPED}")
# Start-up with a resolver that gets no answers and a host name no file lists, in
# mount and UTS namespaces of its own: the lookup of the local host's name is held.
netvane_lab_test(NAME panes.slowdns COMMAND unshare --mount --uts -- sh -c
  "mount --bind \"$0\" /etc/resolv.conf && hostname nvlab-unlisted && NETVANE_SLOW_DNS=1 QT_QPA_PLATFORM=offscreen exec \"$1\" startupDoesNotWaitForTheHostLookup"
  ${CMAKE_CURRENT_LIST_DIR}/../sockets/silent-resolv.conf $<TARGET_FILE:netvane_lab_panes>)
set_tests_properties(lab.panes.slowdns PROPERTIES SKIP_REGULAR_EXPRESSION "${NETVANE_QTEST_SKIPPED}")
