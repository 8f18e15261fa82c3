# Get Time through netvane-cli (chrony and the inetd time service on srv, misbehaving SNTP
# peers on loopback addresses of the client namespace) and the unattended "/SETTIME" run
# of the program.
netvane_lab_test(NAME gettime COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/gettime.sh)
netvane_lab_test(NAME gettime.settime COMMAND ${CMAKE_CURRENT_LIST_DIR}/../clients/gettime.sh settime)
