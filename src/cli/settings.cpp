// netvane-cli settings: shows the settings file in effect and its values, with
// the --set overrides applied.

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/outputpane.h"
#include "app/settings.h"
#include "app/toolfields.h"
#include "cli/clitool.h"

namespace {

class SettingsTool : public CliTool {
public:
    bool closingLine() const override { return false; }
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        const QString usage = QStringLiteral("usage: settings path | settings get Section/Key");
        if (args.size() == 1 && args.first() == QLatin1String("path")) {
            AppendLine(*context.pane, SettingsFilePath());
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

NETVANE_CLI_TOOL(SettingsTool, "settings", "path | get Section/Key", "show the settings file in use or one effective value")
