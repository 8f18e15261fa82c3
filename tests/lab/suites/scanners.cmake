# Name scanner and ping scanner through netvane-cli.
netvane_lab_test(NAME sweeps COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scanners/sweeps.sh)
netvane_lab_test(NAME portscan COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scanners/portscan.sh)
netvane_lab_test(NAME netbios COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scanners/netbios.sh)
netvane_lab_test(NAME nbscan COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scanners/nbscan.sh)
netvane_lab_test(NAME udpscan LOCKS nvlab-snmp-agents COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scanners/udpscan.sh)
# The progress line of long runs on a pseudo-terminal, and its absence on a pipe.
netvane_lab_test(NAME progress COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scanners/progress.sh)
