#include "setup/ui/win01.h"

#include "setup/ui/picture.h"
#include "setup/ui/win03.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kTools[] = {
    "- Local Info - examine the local host and show info about processor, memory, Winsock data, etc",
    "- Connection Monitor - displays information about current TCP,UDP network connections ",
    "- NetBIOS Info - get NetBIOS information about network interfaces ",
    "- NB Scanner - scan shared resources",
    "- Name Scanner  - scan all hostnames under range of IP addresses ",
    "- Port Scanner - scan network(s) for active TCP based services",
    "- UDP Scanner - scan network(s) for active UDP based services",
    "- Ping Scanner  - ping a remote hosts over the network (support range of addresses)",
    "- Trace  - trace the route to a remote host over the network ",
    "- WhoIs - obtain information on names from the Network Information Center",
    "- Finger  - finger one or more users at a remote host ",
    "- NS Lookup - look up DNS information by domain name/IP address",
    "- GetTime  - get time from time-servers and synchronize the timer on a local computer",
    "- Telnet - Telnet client (a terminal emulation program)",
    "- IP-Monitor - displays real time graphs of the number of Input, Output, and Error packets for the TCP, UDP, "
    "and ICMP protocols",
    "- Host Monitor - monitors the up/down status of selected hosts",
    "- and more...",
};

QLabel* whiteLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->setWordWrap(true);
    return l;
}

} // namespace

TForm1::TForm1(QString setupFolder, QString selfPath, setup::Environment env, bool keepOpen, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), setupFolder_(std::move(setupFolder)),
      selfPath_(std::move(selfPath)), env_(std::move(env)), keepOpen_(keepOpen)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Netvane Setup"));
    setFixedSize(782, 563);

    auto* title = whiteLabel(QStringLiteral("Netvane"), this);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent; font-size: 28pt; font-weight: bold;"));
    auto* description = whiteLabel(
        QStringLiteral("Netvane is a network-diagnostics workbench for network administrators: scanners, "
                       "single-target clients and monitors in one window."),
        this);
    auto* heading = whiteLabel(QStringLiteral("Netvane includes 20 utilities:"), this);
    QStringList lines;
    for (const char* t : kTools) lines.append(QString::fromLatin1(t));
    auto* tools = whiteLabel(lines.join(QLatin1Char('\n')), this);
    auto* terms = whiteLabel(QStringLiteral("Netvane is distributed as is, without warranty of any kind."), this);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setStyleSheet(QStringLiteral("background: navy; color: aqua;"));
    Memo1->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));

    auto* pathLabel = whiteLabel(QStringLiteral("Destination Path :"), this);
    pathLabel->setWordWrap(false);
    DirectoryEdit1 = new QLineEdit(this);
    DirectoryEdit1->setObjectName(QStringLiteral("DirectoryEdit1"));
    DirectoryEdit1->installEventFilter(this);
    BrowseBtn = new QPushButton(QStringLiteral("..."), this);
    BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
    InstallBtn = new QPushButton(QStringLiteral("&Install"), this);
    InstallBtn->setObjectName(QStringLiteral("InstallBtn"));
    InstallBtn->setToolTip(QStringLiteral("setup program overwrite all old files"));
    UpGradeBtn = new QPushButton(QStringLiteral("&Update"), this);
    UpGradeBtn->setObjectName(QStringLiteral("UpGradeBtn"));
    UpGradeBtn->setToolTip(
        QStringLiteral("setup program overwrite only program and documentation files and leave all your settings"));
    ExitBtn = new QPushButton(QStringLiteral("&Exit"), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));

    auto* texts = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(description), static_cast<QWidget*>(heading),
                       static_cast<QWidget*>(tools), static_cast<QWidget*>(terms)})
        texts->addWidget(w);
    texts->addStretch();
    // The log and the progress bar lie over the picture.
    auto* picture = new SetupPicture(QSize(300, 380), this);
    Memo1->setParent(picture);
    ProgressBar1->setParent(picture);
    auto* over = new QVBoxLayout(picture);
    over->addStretch(1);
    over->addWidget(Memo1, 4);
    over->addWidget(ProgressBar1);
    auto* top = new QHBoxLayout;
    top->addLayout(texts, 3);
    top->addWidget(picture, 2);
    auto* strip = new QHBoxLayout;
    strip->addWidget(pathLabel);
    strip->addWidget(DirectoryEdit1, 1);
    strip->addWidget(BrowseBtn);
    strip->addWidget(InstallBtn);
    strip->addWidget(UpGradeBtn);
    strip->addWidget(ExitBtn);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(strip);

    Form3 = new TForm3(this);

    // FormCreate
    DirectoryEdit1->setText(setup::ProposedFolder(setup::ReadLastRunPath(), env_));
    if (QScreen* s = screen()) {
        const QSize avail = s->availableSize();
        if (width() > qRound(0.9 * avail.width()) && height() > qRound(0.9 * avail.height())) {
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            setWindowState(Qt::WindowMaximized);
        }
    }

    connect(InstallBtn, &QPushButton::clicked, this, [this] { InstallFiles(setup::Mode::Install); });
    connect(UpGradeBtn, &QPushButton::clicked, this, [this] { InstallFiles(setup::Mode::Update); });
    connect(ExitBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(BrowseBtn, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Destination Path"),
                                                              DirectoryEdit1->text());
        if (!dir.isEmpty()) DirectoryEdit1->setText(setup::WithSlash(dir));
    });
}

void TForm1::paintEvent(QPaintEvent*)
{
    // Blue to navy in 16 steps.
    QPainter p(this);
    const int steps = 16;
    for (int i = 0; i < steps; ++i) {
        const int b = 255 - (255 - 128) * i / (steps - 1);
        const int y0 = height() * i / steps, y1 = height() * (i + 1) / steps;
        p.fillRect(0, y0, width(), y1 - y0, QColor(0, 0, b));
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DirectoryEdit1 && event->type() == QEvent::FocusOut) DirectoryEdit1Exit();
    return QWidget::eventFilter(watched, event);
}

void TForm1::DirectoryEdit1Exit()
{
    DirectoryEdit1->setText(setup::NormalizeDestination(DirectoryEdit1->text(), env_, QDir::currentPath()));
}

void TForm1::setControlsEnabled(bool on)
{
    for (QWidget* w :
         {static_cast<QWidget*>(DirectoryEdit1), static_cast<QWidget*>(BrowseBtn), static_cast<QWidget*>(InstallBtn),
          static_cast<QWidget*>(UpGradeBtn), static_cast<QWidget*>(ExitBtn)})
        w->setEnabled(on);
}

void TForm1::InstallFiles(setup::Mode mode)
{
    DirectoryEdit1Exit();
    mode_ = mode;
    setControlsEnabled(false);
    Memo1->show();
    Memo1->clear();
    run_ = std::make_unique<setup::InstallRun>(mode, setupFolder_, DirectoryEdit1->text(), selfPath_);
    run_->addLine = [this](const QString& t) { Memo1->appendPlainText(t); };
    run_->appendToLast = [this](const QString& t) {
        QTextCursor c = Memo1->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(t);
    };
    run_->progress = [this](int value, int maximum) {
        ProgressBar1->setMaximum(qMax(maximum, 1));
        ProgressBar1->setValue(qMin(value, qMax(maximum, 1)));
    };
    if (!run_->begin()) {
        setControlsEnabled(true);
        QMessageBox::critical(this, QStringLiteral("Netvane Setup"), run_->errorText());
        Q_EMIT finished(false);
        return;
    }
    // One line per turn of the event loop, so the window repaints between lines.
    QTimer::singleShot(0, this, &TForm1::nextLine);
}

void TForm1::nextLine()
{
    if (run_->step()) {
        QTimer::singleShot(0, this, &TForm1::nextLine);
        return;
    }
    endRun();
}

void TForm1::endRun()
{
    const bool ok = run_->finish();
    setControlsEnabled(true);
    if (ok) {
        Form3->Execute(mode_, run_->destination(), env_);
        Q_EMIT finished(true);
        if (!keepOpen_) close();
        return;
    }
    QMessageBox::warning(
        this, QStringLiteral("Netvane Setup"),
        QStringLiteral("Warning: an error occured during setup. Please, see the log window for details."));
    Memo1->setFocus();
    Memo1->setPlainText(setup::ReducedLog(run_->log()).join(QLatin1Char('\n')));
    Q_EMIT finished(false);
}
