#pragma once
// The busy indicator of a tool strip: a small navy panel with an animated
// picture, running only while shown.

#include <QFrame>

class QTimer;

class BusyIndicator : public QFrame {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(24, 24); }
    bool animating() const;
    // Stops the animation for good (close sequence); showing it again restarts it.
    void stopAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int step_ = 0;
};
