#pragma once
// The setup windows' picture: a small network drawn in code (hosts, links and
// a vane over them), so the program carries no image files of its own.

#include <QWidget>

class SetupPicture : public QWidget {
public:
    explicit SetupPicture(QSize hint, QWidget* parent = nullptr);
    QSize sizeHint() const override { return hint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize hint_;
};
