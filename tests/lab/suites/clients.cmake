# Finger, WhoIs, HTTP and Telnet through netvane-cli: fingerd on srv, the WhoIs registry and registrar,
# the DNS directory, and recorders on loopback addresses of the client namespace.
netvane_lab_test(NAME finger COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/finger.sh)
# nslookup against nsd on nvlab-dns, dig as the oracle.
netvane_lab_test(NAME dns COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/dns.sh)
netvane_lab_test(NAME whois COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/whois.sh)
netvane_lab_test(NAME http COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/http.sh)
netvane_lab_test(NAME telnet COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/telnet.sh)
netvane_lab_test(NAME dns.lame COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/dns.sh lame)
# International names: the A-label on the wire to nsd, the resolver, fingerd, chrony, nginx and WhoIs.
netvane_lab_test(NAME idn COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/idn.sh)
