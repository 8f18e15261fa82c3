#pragma once
// The setup window: destination folder, Install, Update, Exit and the log.

#include "setup/setupcore.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TForm3;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(QString setupFolder, QString selfPath, setup::Environment env, bool keepOpen, QWidget* parent = nullptr);

    QLineEdit* DirectoryEdit1;
    QPushButton* BrowseBtn;
    QPushButton* InstallBtn;
    QPushButton* UpGradeBtn;
    QPushButton* ExitBtn;
    QPlainTextEdit* Memo1;
    QProgressBar* ProgressBar1;
    TForm3* Form3;

Q_SIGNALS:
    // A run ended (after the completion dialog or the warning).
    void finished(bool success);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InstallFiles(setup::Mode mode);
    void nextLine();
    void endRun();
    void setControlsEnabled(bool on);
    void DirectoryEdit1Exit();

    QString setupFolder_;
    QString selfPath_;
    setup::Environment env_;
    bool keepOpen_;
    setup::Mode mode_ = setup::Mode::Install;
    std::unique_ptr<setup::InstallRun> run_;
};
