#pragma once
// The target lookup of the scanners that reports itself in the output pane.

#include <QObject>
#include <QString>

#include <functional>

class OutputPane;
class StopFlag;

// As LookupIP (net/lookupcalls.h); for a name it first writes "address (" + text
// + ") is not a valid IP address" and "Lookup in DNS .. " to the pane, then
// appends the address or " not resolved" to that line. `pane` must live as long
// as `context`.
void LookupIPVerbose(const QString& text, OutputPane& pane, StopFlag* stop, QObject* context,
                     std::function<void(bool ok, const QString& ip)> done);
