#include "shell/debugWin.h"

#include "uikit/icons.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTime>
#include <QVBoxLayout>

namespace {
QPointer<TDebugForm> currentForm;
}

TDebugForm::TDebugForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DebugForm"));
    setWindowTitle(QStringLiteral("Initializing .."));
    setFixedSize(560, 300);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, QColor(0, 255, 0));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* left = new QVBoxLayout;
    auto* logo = new QLabel;
    logo->setPixmap(logoPixmap(96));
    logo->setAlignment(Qt::AlignCenter);
    auto* version = new QLabel(QStringLiteral("Version ") + QStringLiteral(NETVANE_VERSION));
    version->setAlignment(Qt::AlignCenter);
    left->addWidget(logo);
    left->addWidget(version);
    left->addStretch();
    layout->addLayout(left);

    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("DebugList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(list_, 1);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    currentForm = this;
}

TDebugForm::~TDebugForm() = default;

void TDebugForm::addLine(const QString& line)
{
    list_->addItem(line);
    list_->scrollToBottom();
}

QStringList TDebugForm::lines() const
{
    QStringList out;
    for (int i = 0; i < list_->count(); ++i) out.append(list_->item(i)->text());
    return out;
}

TDebugForm* TDebugForm::current()
{
    return currentForm;
}

QString StartupTimePrefix()
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t')); // no time-zone name
    return QLatin1Char('[') + QLocale::system().toString(QTime::currentTime(), format.trimmed());
}

void StartupStatus(const QString& text)
{
    if (currentForm) currentForm->addLine(StartupTimePrefix() + text);
}
