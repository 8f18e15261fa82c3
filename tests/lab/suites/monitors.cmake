# The machine's own MIB-II against net-snmp's agent in its namespace, the IP Monitor's
# per-interval counts against nstat, and Local Info's route table against ip route.
netvane_lab_test(NAME localmib LOCKS nvlab-snmp-agents COMMAND ${CMAKE_CURRENT_LIST_DIR}/../monitors/localmib.sh)
netvane_lab_test(NAME ipmon COMMAND ${CMAKE_CURRENT_LIST_DIR}/../monitors/ipmon.sh)
netvane_lab_test(NAME localinfo LOCKS nvlab-client-routes COMMAND ${CMAKE_CURRENT_LIST_DIR}/../monitors/localinfo.sh)
