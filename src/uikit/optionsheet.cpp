#include "uikit/optionsheet.h"

#include "app/optionlimits.h"
#include "app/settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <map>

namespace {

std::map<int, OptionSheetDef>& registry()
{
    static std::map<int, OptionSheetDef> sheets;
    return sheets;
}

QStringList items(const char* text)
{
    return *text ? QString::fromLatin1(text).split(QLatin1Char('|')) : QStringList();
}

} // namespace

bool RegisterOptionSheet(int node, OptionSheetDef def)
{
    return registry().emplace(node, std::move(def)).second;
}

const OptionSheetDef* optionSheetDef(int node)
{
    const auto it = registry().find(node);
    return it == registry().end() ? nullptr : &it->second;
}

OptionSheet::OptionSheet() = default;
OptionSheet::~OptionSheet() = default;

void OptionSheet::attach(OptionsHost* host, int node, QWidget* page, QVBoxLayout* column)
{
    host_ = host;
    node_ = node;
    page_ = page;
    column_ = column;
}

QWidget* OptionSheet::dialog() const
{
    return host_->dialogWidget();
}

QWidget* OptionSheet::columnButton(QBoxLayout* column, const char* name, const char* text, std::function<void()> slot,
                                   const char* hint)
{
    auto* b = new QPushButton(QString::fromLatin1(text));
    b->setObjectName(QString::fromLatin1(name));
    if (*hint) b->setToolTip(QString::fromLatin1(hint));
    connect(b, &QPushButton::clicked, this, std::move(slot));
    column->addWidget(b);
    return b;
}

std::pair<QVBoxLayout*, QVBoxLayout*> OptionSheet::addTwoColumns()
{
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    row->addLayout(left);
    row->addLayout(right);
    column_->addLayout(row);
    return {left, right};
}

void OptionSheet::addRows(std::span<const OptionRow> rows, QVBoxLayout* into)
{
    // Rows go into the column's current container: a group box for rows with
    // a group caption, else a plain form; a change of group starts a new one.
    if (!into) into = column_;
    if (into != lastColumn_) lastForm_ = nullptr;
    lastColumn_ = into;
    auto formFor = [this, into](const OptionRow& r) -> QFormLayout* {
        const QString id = QLatin1String(r.group);
        if (lastForm_ && lastGroup_ == id) return lastForm_;
        if (*r.group) {
            auto* box = new QGroupBox(id);
            lastForm_ = new QFormLayout(box);
            into->addWidget(box);
        } else {
            auto* holder = new QWidget;
            lastForm_ = new QFormLayout(holder);
            lastForm_->setContentsMargins(0, 0, 0, 0);
            into->addWidget(holder);
        }
        lastGroup_ = id;
        return lastForm_;
    };

    for (const OptionRow& r : rows) {
        Bound b{&r};
        const QString name = QLatin1String(r.section) + QLatin1Char('_') + QLatin1String(r.key);
        const QString caption = QString::fromLatin1(r.caption);
        QFormLayout* form = formFor(r);
        switch (r.kind) {
        case OptionKind::Check: {
            auto* box = new QCheckBox(caption);
            box->setObjectName(name);
            connect(box, &QCheckBox::toggled, this, &OptionSheet::updateEnabling);
            form->addRow(box);
            b.widget = box;
            break;
        }
        case OptionKind::Spin:
        case OptionKind::Track: {
            auto* spin = new QSpinBox;
            spin->setObjectName(name);
            if (const OptionLimit* l = FindOptionLimit(QLatin1String(r.section), QLatin1String(r.key))) {
                spin->setRange(l->min, l->max);
                spin->setSingleStep(l->step);
            } else {
                spin->setRange(0, 0x7FFFFFFF);
            }
            b.label = new QLabel(caption);
            if (r.kind == OptionKind::Track) {
                auto* slider = new QSlider(Qt::Horizontal);
                slider->setObjectName(name + QStringLiteral("Track"));
                slider->setRange(spin->minimum() / r.scale, spin->maximum() / r.scale);
                connect(slider, &QSlider::valueChanged, spin, [spin, slider, scale = r.scale](int v) {
                    if (spin->value() / scale != v) spin->setValue(v * scale);
                    slider->setToolTip(QString::number(v));
                });
                connect(spin, &QSpinBox::valueChanged, slider, [slider, scale = r.scale](int v) {
                    if (slider->value() != v / scale) slider->setValue(v / scale);
                });
                auto* row = new QHBoxLayout;
                row->addWidget(slider, 1);
                row->addWidget(spin);
                form->addRow(b.label, row);
                b.slider = slider;
            } else {
                form->addRow(b.label, spin);
            }
            b.widget = spin;
            break;
        }
        case OptionKind::Seconds: {
            auto* spin = new QDoubleSpinBox;
            spin->setObjectName(name);
            spin->setDecimals(2);
            spin->setRange(0.01, 86400);
            spin->setSingleStep(0.5);
            b.label = new QLabel(caption);
            form->addRow(b.label, spin);
            b.widget = spin;
            break;
        }
        case OptionKind::Radio: {
            auto* box = new QGroupBox(caption);
            box->setObjectName(name);
            auto* column = new QVBoxLayout(box);
            b.radios = new QButtonGroup(box);
            const QStringList texts = items(r.items);
            for (int i = 0; i < texts.size(); ++i) {
                auto* radio = new QRadioButton(texts.at(i));
                radio->setObjectName(name + QLatin1Char('_') + QString::number(i));
                b.radios->addButton(radio, i);
                column->addWidget(radio);
            }
            connect(b.radios, &QButtonGroup::idToggled, this, [this](int, bool on) {
                if (on) updateEnabling();
            });
            form->addRow(box);
            b.widget = box;
            break;
        }
        case OptionKind::Combo: {
            auto* combo = new QComboBox;
            combo->setObjectName(name);
            combo->addItems(items(r.items));
            connect(combo, &QComboBox::currentIndexChanged, this, &OptionSheet::updateEnabling);
            b.label = new QLabel(caption);
            form->addRow(b.label, combo);
            b.widget = combo;
            break;
        }
        case OptionKind::Text:
        case OptionKind::Password: {
            auto* edit = new QLineEdit;
            edit->setObjectName(name);
            if (r.maxLength > 0) edit->setMaxLength(r.maxLength);
            if (r.kind == OptionKind::Password) edit->setEchoMode(QLineEdit::Password);
            b.label = new QLabel(caption);
            form->addRow(b.label, edit);
            b.widget = edit;
            break;
        }
        case OptionKind::Choice:
        case OptionKind::EditText: {
            auto* combo = new QComboBox;
            combo->setObjectName(name);
            combo->setEditable(r.kind == OptionKind::EditText);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(items(r.items));
            // Long presets (agents, fonts) do not widen the page.
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(24);
            if (r.maxLength > 0) combo->lineEdit()->setMaxLength(r.maxLength);
            b.label = new QLabel(caption);
            form->addRow(b.label, combo);
            b.widget = combo;
            break;
        }
        }
        if (b.label) b.label->setBuddy(b.widget);
        bound_.append(b);
    }
}

void OptionSheet::loadRows()
{
    const GlobalOptions& o = Options();
    for (const Bound& b : bound_) {
        const OptionRow& r = *b.row;
        QString text;
        if (!GlobalOptionText(o, QLatin1String(r.section), QLatin1String(r.key), &text)) continue;
        switch (r.kind) {
        case OptionKind::Check: static_cast<QCheckBox*>(b.widget)->setChecked(text.toInt() != 0); break;
        case OptionKind::Spin:
        case OptionKind::Track: static_cast<QSpinBox*>(b.widget)->setValue(text.toInt()); break;
        case OptionKind::Seconds: static_cast<QDoubleSpinBox*>(b.widget)->setValue(text.toInt() / 1000.0); break;
        case OptionKind::Radio:
            if (QAbstractButton* button = b.radios->button(text.toInt())) button->setChecked(true);
            break;
        case OptionKind::Combo: static_cast<QComboBox*>(b.widget)->setCurrentIndex(text.toInt() - r.offset); break;
        case OptionKind::Text:
        case OptionKind::Password: static_cast<QLineEdit*>(b.widget)->setText(text); break;
        case OptionKind::EditText: static_cast<QComboBox*>(b.widget)->setCurrentText(text); break;
        case OptionKind::Choice: {
            // The choices offered; a stored text that is not one of them becomes the first.
            auto* combo = static_cast<QComboBox*>(b.widget);
            QStringList choices = r.choices ? r.choices() : QStringList();
            if (choices.isEmpty()) choices.append(text);
            combo->clear();
            combo->addItems(choices);
            combo->setCurrentIndex(std::max(0, int(choices.indexOf(text))));
            break;
        }
        }
    }
}

void OptionSheet::storeRows()
{
    GlobalOptions& o = Options();
    for (const Bound& b : bound_) {
        const OptionRow& r = *b.row;
        QString text;
        switch (r.kind) {
        case OptionKind::Check:
            text = static_cast<QCheckBox*>(b.widget)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case OptionKind::Spin:
        case OptionKind::Track: text = QString::number(static_cast<QSpinBox*>(b.widget)->value()); break;
        case OptionKind::Seconds:
            text = QString::number(qRound(static_cast<QDoubleSpinBox*>(b.widget)->value() * 1000));
            break;
        case OptionKind::Radio: text = QString::number(std::max(0, b.radios->checkedId())); break;
        case OptionKind::Combo: text = QString::number(static_cast<QComboBox*>(b.widget)->currentIndex() + r.offset); break;
        case OptionKind::Text:
        case OptionKind::Password: text = static_cast<QLineEdit*>(b.widget)->text(); break;
        case OptionKind::Choice:
        case OptionKind::EditText: text = static_cast<QComboBox*>(b.widget)->currentText(); break;
        }
        SetGlobalOptionText(o, QLatin1String(r.section), QLatin1String(r.key), text, nullptr);
    }
}

bool OptionSheet::usable(const QString& rule) const
{
    if (rule.isEmpty()) return true;
    auto state = [this](const QString& name) -> int {
        QObject* w = page_->findChild<QObject*>(name);
        if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked() ? 1 : 0;
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (auto* group = g->findChild<QButtonGroup*>()) return group->checkedId();
        }
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
        return 0;
    };
    const int ne = rule.indexOf(QStringLiteral("!="));
    const int eq = rule.indexOf(QLatin1Char('='));
    if (eq < 0) return state(rule) != 0;
    const QString name = rule.left(ne >= 0 ? ne : eq);
    const QStringList values = rule.mid(eq + 1).split(QLatin1Char(','));
    const bool in = values.contains(QString::number(state(name)));
    return ne >= 0 ? !in : in;
}

void OptionSheet::updateEnabling()
{
    for (const Bound& b : bound_) {
        const bool on = usable(QString::fromLatin1(b.row->enabler));
        b.widget->setEnabled(on);
        if (b.label) b.label->setEnabled(on);
        if (b.slider) b.slider->setEnabled(on);
    }
}

void OptionSheet::pushHistory(QComboBox* box, const QString& text, bool limited)
{
    if (!box || text.trimmed().isEmpty()) return;
    const QSignalBlocker block(box);
    const int at = box->findText(text);
    if (at >= 0) box->removeItem(at);
    box->insertItem(0, text);
    const int depth = std::max(1, Options().Environ.DeepAddresses);
    while (limited && box->count() > depth) box->removeItem(box->count() - 1);
    box->setCurrentIndex(0);
}
