# Socket clients and name lookups against the lab's servers.
add_executable(netvane_lab_sockets ${CMAKE_CURRENT_LIST_DIR}/../sockets/sockets_lab_test.cpp)
target_include_directories(netvane_lab_sockets PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
target_link_libraries(netvane_lab_sockets PRIVATE netvane_engine GTest::gtest GTest::gtest_main)
netvane_forbid_widgets(netvane_lab_sockets)

netvane_lab_test(NAME sockets COMMAND $<TARGET_FILE:netvane_lab_sockets> --gtest_filter=-SlowDns.*)
# The same binary with a resolver that gets no answers, in a mount namespace of its own.
netvane_lab_test(NAME sockets.slowdns COMMAND unshare --mount -- sh -c
  "mount --bind \"$0\" /etc/resolv.conf && NETVANE_SLOW_DNS=1 exec \"$1\" --gtest_filter=SlowDns.*"
  ${CMAKE_CURRENT_LIST_DIR}/../sockets/silent-resolv.conf $<TARGET_FILE:netvane_lab_sockets>)
