# netvane-cli trace against the lab's routers (compared with traceroute -I -n).
netvane_lab_test(NAME trace LOCKS nvlab-r1 nvlab-client-routes COMMAND ${CMAKE_CURRENT_LIST_DIR}/../trace/trace_lab.sh)
