# Finger, WhoIs and Telnet through netvane-cli: fingerd on srv, the WhoIs registry and registrar,
# the DNS directory, and recorders on loopback addresses of the client namespace.
netvane_lab_test(NAME finger COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/finger.sh)
netvane_lab_test(NAME whois COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/whois.sh)
netvane_lab_test(NAME telnet COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/telnet.sh)
