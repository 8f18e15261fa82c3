#pragma once
// A tab header that wraps the tabs of a QTabWidget into as many rows as its
// width needs (QTabBar keeps one row and scrolls). Every tab stays visible and
// clickable; a click makes its page current.

#include <QList>
#include <QRect>
#include <QWidget>

class QTabWidget;

class WrapTabBar : public QWidget {
    Q_OBJECT
public:
    explicit WrapTabBar(QTabWidget* pages, QWidget* parent = nullptr);

    // Tabs drawn for a header below the pages.
    void setBottom(bool bottom);
    int count() const;
    QRect tabRect(int index) const;
    int tabAt(const QPoint& pos) const;
    int rowCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize tabSize(int index) const;
    // The tab rectangles for a width, rows stretched to the full width but the last.
    QList<QRect> layoutFor(int width) const;
    void relayout();

    QTabWidget* pages_;
    QList<QRect> rects_;
    int hover_ = -1;
    bool bottom_ = false;
};
