# SNMP queries and the SNMP Scanner through netvane-cli against the lab's snmpd agents,
# with net-snmp's snmpget/snmpbulkwalk as the oracles.
netvane_lab_test(NAME snmp LOCKS nvlab-snmp-agents COMMAND ${CMAKE_CURRENT_LIST_DIR}/../snmp/snmp.sh)
netvane_lab_test(NAME snmpscan LOCKS nvlab-snmp-agents COMMAND ${CMAKE_CURRENT_LIST_DIR}/../snmp/snmpscan.sh)
