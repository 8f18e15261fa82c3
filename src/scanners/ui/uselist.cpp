#include "scanners/ui/uselist.h"

#include "app/settings.h"
#include "app/ui/mainwin.h"
#include "app/ui/shellhooks.h"
#include "app/ui/toolpage.h"

#include <QCheckBox>
#include <QComboBox>

void BindUseListBox(ToolPage* page)
{
    QCheckBox* box = page->useList();
    if (!box) return;
    const QString hint = QStringLiteral("Use scan list (see Menu->Options->ScanList)");
    box->setToolTip(hint);
    box->setStatusTip(hint);
    auto sync = [page](bool ticked) {
        for (QComboBox* field : {page->box1(), page->box2()})
            if (field) field->setEnabled(!ticked);
    };
    sync(box->isChecked());
    QObject::connect(box, &QCheckBox::toggled, page, sync);
    QObject::connect(box, &QCheckBox::clicked, page, [page](bool ticked) {
        if (ticked && Options().Environ.ShowScanListAfterChecked && hasShellHook(ShellHook::OptionsDialog))
            runShellHook(ShellHook::OptionsDialog, *page->window());
    });
}
