#pragma once
// Tool fields: the input boxes, check boxes, window layout, active page and
// column widths the main window keeps in the settings file. The window hands
// its controls' values over as a map and applies the map it gets back; the
// engine knows the keys, defaults, kinds and save groups.
//
// Map keys are "Section/Key", for example "Environ/TraceHost", "Telnet/Port",
// "IP_Monitor/HProp", "ColumnsWidths/ConnCol0",
// "ColumnsWidths_SNMPCustom/<lower-cased caption>", "TrapWatcher/Started".
// Values are texts; check boxes are "0"/"1"; "Telnet/FKeys" is the selected
// index; "IP_Monitor/HProp" and "VProp" are the proportion × 100 000, rounded.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class IniFile;

using ToolFieldMap = QMap<QString, QString>;

// Save groups: what one SaveToolFields call writes (see ToolFieldKeys).
enum SaveGroup : int {
    NoSaveGroup = 0,
    NameScanFields = 1,
    PortScanFields = 2,
    PingScanFields = 3,
    TraceFields = 4,
    WhoIsFields = 5,
    FingerFields = 6,
    LookUpFields = 7,
    TimeFields = 8,
    TelnetFields = 9,
    NetBIOSFields = 10,
    WindowLayoutFields = 11, // IP Monitor splitters, tool bar, tab and status bar visibility
    ActivePageField = 12,
    NBScanFields = 13,
    EmptySaveGroup = 14,     // writes nothing
    ColumnWidthFields = 15,  // whatever column widths the window passes
    HttpFields = 16,
    UdpScanFields = 17,
    TrapWatcherFields = 18,
    SnmpScanFields = 19,
};

// The tool fields held by a control of the main window: the field ("Section/Key")
// and the control's objectName. This is the only place that pairs them.
struct ToolFieldControl {
    QString key;
    QString control;
};
const QList<ToolFieldControl>& ToolFieldControls();
// The field a control holds ("" when none).
QString ToolFieldOfControl(const QString& control);

// Reads every tool field (defaults for absent keys, flags and bools as "0"/"1")
// plus every key present in "ColumnsWidths" and "ColumnsWidths_SNMPCustom"
// (a "HostmonCol" width under 5 comes back as 10). "Environ/ActivePage" is in
// the map only when the file has it (the window's default is its active page).
// "Environ/HttpURL" defaults to the option value of "HTTP"/URL.
ToolFieldMap LoadToolFields();
ToolFieldMap LoadToolFields(const IniFile& ini);

// The keys group `group` writes ("Section/Key"), in catalogue order; for group
// 15 the keys are whatever "ColumnsWidths/..." and "ColumnsWidths_SNMPCustom/..."
// entries the window passes. Empty for group 14 and unknown groups.
QStringList ToolFieldKeys(int group);

// True when SaveToolFields(group) would write: the window is ready (phase 1)
// and either group 12 with CurrPageSave on, or another group with AutoSave on.
bool ToolFieldsWritable(int group, bool windowReady);

// Writes the group's keys taken from `fields` (keys missing from `fields` are
// left alone) when ToolFieldsWritable says so. Returns false with an error text
// when the settings file could not be written; true when written or skipped.
bool SaveToolFields(int group, const ToolFieldMap& fields, bool windowReady, QString* error = nullptr);
// The same into an open document (not saved); returns whether anything changed.
bool SaveToolFields(int group, const ToolFieldMap& fields, bool windowReady, IniFile& ini);
