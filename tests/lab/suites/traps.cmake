# Trap Watcher through netvane-cli.
netvane_lab_test(NAME traps LOCKS nvlab-snmp-agents COMMAND ${CMAKE_CURRENT_LIST_DIR}/../traps/traps.sh)
