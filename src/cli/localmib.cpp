// netvane-cli localmib: reads the machine's own MIB-II (the network namespace
// the program runs in) with GET or a GETNEXT walk, printed as `snmpwalk -On` prints.

#include "app/outputpane.h"
#include "cli/clitool.h"
#include "platform/localmib.h"

#include <QTimer>

namespace {

using namespace localmib;

// An object read: "oid" (with a leading dot), "type", "value".
struct MibObject {
    VarBind binding;
    static const RecordSchema<MibObject>& Schema()
    {
        using R = MibObject;
        static const RecordSchema<R> schema{"mib", {
            {"oid", [](const R& r) -> QVariant { return QLatin1Char('.') + OidText(r.binding.oid); }},
            {"type", [](const R& r) -> QVariant { return typeAndValue(r.binding).first; }},
            {"value", [](const R& r) -> QVariant { return typeAndValue(r.binding).second; }},
        }};
        return schema;
    }
    static QPair<QString, QString> typeAndValue(const VarBind& b)
    {
        const QString text = SnmpValueText(b.value);
        const int colon = text.indexOf(QLatin1String(": "));
        if (colon > 0) return {text.left(colon), text.mid(colon + 2)};
        return {QString(), text};
    }
};

// Hands the bindings read to the frame as records, then finishes (both on
// the next turn of the event loop, once the frame listens).
class LocalMibTool : public Tool {
public:
    explicit LocalMibTool(std::vector<VarBind> found) : found_(std::move(found))
    {
        QTimer::singleShot(0, this, [this] {
            for (const VarBind& b : found_) Q_EMIT record(Record(b));
            Q_EMIT finished(ToolOutcome::Completed);
        });
    }
    void stop() override {}
    bool isRunning() const override { return false; }
    QStringList recordFields() const override { return RecordNames<MibObject>(); }
    static ResultRecord Record(const VarBind& b) { return MakeRecord(MibObject{b}); }

private:
    std::vector<VarBind> found_;
};

class LocalMibCliTool : public CliTool {
public:
    bool closingLine() const override { return false; }
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        if (args.isEmpty() || args.size() > 2 || (args[0] != QLatin1String("walk") && args[0] != QLatin1String("get")))
            return usage(error, QStringLiteral("walk or get expected"));
        const bool walk = args[0] == QLatin1String("walk");
        QString text = args.value(1, walk ? QStringLiteral("1.3.6.1.2.1") : QString());
        if (text.isEmpty()) return usage(error, QStringLiteral("get needs an OID"));
        if (text.startsWith(QLatin1Char('.'))) text.remove(0, 1);
        Oid root;
        try {
            root = ParseOid(text);
            LoadAgent();
        } catch (const std::runtime_error& e) {
            *error = QString::fromStdString(e.what());
            return nullptr;
        }
        std::vector<VarBind> found;
        VarBind b{root, {}};
        int status = 0;
        if (!walk) {
            if (!Query(RequestType::Get, b, &status)) return failed(error);
            if (status != NoError) {
                *error = QStringLiteral("no such object: .%1").arg(OidText(root));
                return nullptr;
            }
            found.push_back(b);
        } else {
            for (;;) {
                if (!Query(RequestType::GetNext, b, &status)) return failed(error);
                if (status != NoError || b.oid.size() < root.size() || !std::equal(root.begin(), root.end(), b.oid.begin()))
                    break;
                found.push_back(b);
            }
            if (found.empty()) { // a walk of one instance reads just that one, as snmpwalk does
                b = {root, {}};
                if (Query(RequestType::Get, b, &status) && status == NoError) found.push_back(b);
            }
            if (found.empty()) {
                *error = QStringLiteral("no objects under .%1").arg(OidText(root));
                return nullptr;
            }
        }
        for (const VarBind& v : found)
            AppendLine(*context.pane, QLatin1Char('.') + OidText(v.oid) + QStringLiteral(" = ") + SnmpValueText(v.value));
        tool_ = std::make_unique<LocalMibTool>(std::move(found));
        return tool_.get();
    }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text, QStringLiteral("localmib walk [OID] | localmib get OID"));
    }
    static Tool* failed(QString* error)
    {
        *error = QueryFailedText();
        return nullptr;
    }
    std::unique_ptr<LocalMibTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(LocalMibCliTool, "localmib", "walk [OID] | get OID",
                 "read this machine's own MIB-II (interfaces, ip, icmp, tcp, udp)")
