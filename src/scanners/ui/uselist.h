#pragma once
// The "Use List" box of a sweeping tool's page.

class ToolPage;

// Gives the box its hint and keeps the page's range fields enabled exactly while
// it is not ticked; ticking it by hand opens the options dialog (when one is
// available and "ShowScanListAfterChecked" is on).
void BindUseListBox(ToolPage* page);
