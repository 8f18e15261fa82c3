#pragma once
// Umbrella header, kept so that the existing includes of "net/names.h" still
// compile; new code includes the header it needs:
//   varsin.h      the socket address TVarSin and the address texts
//   lookup.h      StartLookup / RunLookup, StopFlag, THostEntry
//   lookupcalls.h the lookup calls the tools use (ResolveName, NameToSin,
//                 TDNSLookUp, TLookupThread, NameToAddr, ...)
//   namecache.h   the address-to-name cache TDNSCache
//   hostdesc.h    the host descriptions of "HostName.lst"
// The pane-writing lookup of the scanners is in scanners/ScanLookup.h.

#include "net/hostdesc.h"
#include "net/lookup.h"
#include "net/lookupcalls.h"
#include "net/namecache.h"
#include "net/varsin.h"
