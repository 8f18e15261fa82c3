# netvane-cli trace against the lab's routers (compared with traceroute -I -n).
netvane_lab_test(NAME trace COMMAND ${CMAKE_CURRENT_LIST_DIR}/../trace/trace_lab.sh)
