// netvane-cli settings: shows the settings file in effect and its values, with
// the --set overrides applied; sets one option as the options dialog would.

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/optionlimits.h"
#include "app/outputpane.h"
#include "app/settings.h"
#include "app/toolfields.h"
#include "cli/clitool.h"
#include "cli/optioncheck.h"

#include <QFile>

namespace {

class SettingsTool : public CliTool {
public:
    bool closingLine() const override { return false; }
    bool usesDataFiles() const override { return false; }
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        const QString usage = QStringLiteral(
            "usage: settings path | settings get Section/Key | settings set Section/Key=Value | settings list [Section]");
        if (args.size() == 1 && args.first() == QLatin1String("path")) {
            AppendLine(*context.pane, SettingsFilePath());
        } else if (args.size() == 2 && args.first() == QLatin1String("set")) {
            if (!set(args.at(1), context, error)) return nullptr;
        } else if ((args.size() == 1 || args.size() == 2) && args.first() == QLatin1String("list")) {
            const QString section = args.value(1);
            bool any = false;
            for (const QString& name : GlobalOptionKeys()) {
                const int slash = name.indexOf(QLatin1Char('/'));
                if (!section.isEmpty() && name.left(slash).compare(section, Qt::CaseInsensitive) != 0) continue;
                QString value;
                GlobalOptionText(Options(), name.left(slash), name.mid(slash + 1), &value);
                AppendLine(*context.pane, name + QLatin1Char('=') + value);
                any = true;
            }
            if (!any) {
                *error = QStringLiteral("%1 is not a section of the settings file").arg(section);
                return nullptr;
            }
        } else if (args.size() == 2 && args.first() == QLatin1String("get")) {
            const int slash = args.at(1).indexOf(QLatin1Char('/'));
            if (slash <= 0 || slash == args.at(1).size() - 1) {
                *error = usage;
                return nullptr;
            }
            QString value;
            if (!effectiveValue(args.at(1).left(slash), args.at(1).mid(slash + 1), &value)) {
                *error = QStringLiteral("%1 is not set in %2").arg(args.at(1), SettingsFilePath());
                return nullptr;
            }
            AppendLine(*context.pane, value);
        } else {
            *error = usage;
            return nullptr;
        }
        tool_ = std::make_unique<InstantTool>();
        return tool_.get();
    }

private:
    // Checks the value as the options dialog does, then writes the one key
    // (atomically, the rest of the file kept as it was).
    static bool set(const QString& assignment, CliContext& context, QString* error)
    {
        const int slash = assignment.indexOf(QLatin1Char('/'));
        const int eq = assignment.indexOf(QLatin1Char('='));
        if (slash <= 0 || eq < slash + 2) {
            *error = QStringLiteral("settings set takes Section/Key=Value, not \"%1\"").arg(assignment);
            return false;
        }
        QString name, value;
        bool known = false;
        if (!CheckOptionAssignment(assignment.left(slash), assignment.mid(slash + 1, eq - slash - 1),
                                   assignment.mid(eq + 1), &name, &value, &known, error))
            return false;
        if (!known) {
            *error = QStringLiteral("%1 is not an option of the settings file (see: settings list)").arg(assignment.left(eq));
            return false;
        }
        const QString section = name.left(name.indexOf(QLatin1Char('/')));
        const QString key = name.mid(section.size() + 1);
        GlobalOptions check = Options();
        SetGlobalOptionText(check, section, key, value, nullptr);
        if (IniFile::overrideFor(section, key)) {
            *error = QStringLiteral("%1 is overridden by --set and cannot be written").arg(name);
            return false;
        }
        IniFile ini(SettingsFilePath());
        if (!ini.loadError().isEmpty()) {
            *error = ini.loadError();
            return false;
        }
        ini.writeString(section, key, value);
        // A file that holds a password stays readable by its owner only.
        const bool ownerOnly = !check.HTTP.Password.isEmpty() || !check.HTTP.ProxyPswd.isEmpty()
                               || (ini.existed() && !(QFile::permissions(ini.path()) & (QFile::ReadGroup | QFile::ReadOther)));
        ini.setOwnerOnly(ownerOnly);
        if (!ini.save(error)) return false;
        Options() = check;
        AppendLine(*context.pane, name + QLatin1Char('=') + value);
        return true;
    }

    // A catalogue option as loaded (defaults, kinds and limits applied), else a
    // tool field, else the file's text.
    static bool effectiveValue(const QString& section, const QString& key, QString* value)
    {
        if (GlobalOptionText(Options(), section, key, value)) return true;
        const IniFile ini(SettingsFilePath());
        const ToolFieldMap fields = LoadToolFields(ini);
        const QString name = section + QLatin1Char('/') + key;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                *value = it.value();
                return true;
            }
        if (!ini.valueExists(section, key)) return false;
        *value = ini.readString(section, key);
        return true;
    }

    std::unique_ptr<InstantTool> tool_;
};

} // namespace

bool CheckOptionAssignment(const QString& section, const QString& key, const QString& text, QString* name,
                           QString* value, bool* known, QString* error)
{
    *known = CanonicalOptionKey(section, key, name);
    QString s, k;
    if (*known) {
        s = name->left(name->indexOf(QLatin1Char('/')));
        k = name->mid(s.size() + 1);
        GlobalOptions check = Options();
        if (!SetGlobalOptionText(check, s, k, text, error)) return false;
        GlobalOptionText(check, s, k, value);
    } else if (const OptionLimit* l = FindOptionLimit(section, key)) {
        // A limited number outside the catalogue (the trap commands' limits).
        *known = true;
        s = QLatin1String(l->section);
        k = QLatin1String(l->key);
        *name = s + QLatin1Char('/') + k;
        *value = text.trimmed();
        bool ok = false;
        value->toInt(&ok);
        if (!ok) {
            *error = QStringLiteral("%1/%2 takes a whole number, not \"%3\"").arg(s, k, text);
            return false;
        }
    } else {
        return true;
    }
    const QString limit = CheckOptionLimit(s, k, *value);
    if (limit.isEmpty()) return true;
    *error = limit;
    return false;
}

NETVANE_CLI_TOOL(SettingsTool, "settings", "path | get Section/Key | set Section/Key=Value | list [Section]",
                 "show the settings file in use, one or all effective values, or set one")
