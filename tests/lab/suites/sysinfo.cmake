# System Info through netvane-cli against the lab's snmpd agents, with
# net-snmp's snmpget/snmpbulkwalk as the oracles.
netvane_lab_test(NAME sysinfo LOCKS nvlab-snmp-agents COMMAND ${CMAKE_CURRENT_LIST_DIR}/../snmp/sysinfo.sh)
