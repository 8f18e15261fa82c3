#pragma once
// TQxMonitor: a moving line chart of up to three integer series (oldest value
// first) over a grid, painted with QPainter. The IP Monitor page shows three.

#include <QColor>
#include <QList>
#include <QWidget>

class TQxMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TQxMonitor(QWidget* parent = nullptr);

    // Appends a value to series 1, 2 or 3 (StartFromRight pre-fills an empty
    // series with zeros; a full series drops its oldest value) and repaints.
    void AddValue1(int value) { addValue(0, value); }
    void AddValue2(int value) { addValue(1, value); }
    void AddValue3(int value) { addValue(2, value); }
    const QList<int>& series(int index) const { return series_[index]; }

    int ListSize() const { return listSize_; }
    void setListSize(int size); // 1 or more; drops the oldest values beyond it
    int XGrids() const { return xGrids_; }
    void setXGrids(int v) { set(xGrids_, v); }
    int YGrids() const { return yGrids_; }
    void setYGrids(int v) { set(yGrids_, v); }
    QColor ColorGrid() const { return colorGrid_; }
    void setColorGrid(const QColor& c) { set(colorGrid_, c); }
    QColor ColorLine(int series) const { return colorLine_[series]; }
    void setColorLine(int series, const QColor& c) { set(colorLine_[series], c); }
    int LineWidth(int series) const { return lineWidth_[series]; }
    void setLineWidth(int series, int w) { set(lineWidth_[series], w); }
    int MaxValue() const { return maxValue_; }
    void setMaxValue(int v) { set(maxValue_, v); }
    bool ShowMaxVal() const { return showMaxVal_; }
    void setShowMaxVal(bool v) { set(showMaxVal_, v); }
    bool Show0Value() const { return show0Value_; }
    void setShow0Value(bool v) { set(show0Value_, v); }
    bool StartFrom0() const { return startFrom0_; }
    void setStartFrom0(bool v) { set(startFrom0_, v); }
    bool ShowYValues() const { return showYValues_; }
    void setShowYValues(bool v) { set(showYValues_, v); }
    bool StartFromRight() const { return startFromRight_; }
    void setStartFromRight(bool v) { set(startFromRight_, v); }
    bool MoveGrid() const { return moveGrid_; }
    void setMoveGrid(bool v) { set(moveGrid_, v); }
    QColor Color() const { return color_; }
    void setColor(const QColor& c) { set(color_, c); }
    int gridOffset() const { return gridOffset_; }

    // Copies every property but ShowYValues, StartFromRight and MoveGrid, and the series.
    void assign(const TQxMonitor& source);

    // Paints the chart as it would appear at width w and height h (the paint
    // event does this at the widget's size; tests paint into images).
    void paintChart(class QPainter& p, int w, int h);

protected:
    void paintEvent(class QPaintEvent*) override;

private:
    void addValue(int index, int value);
    template <class T>
    void set(T& field, const T& value)
    {
        if (field == value) return;
        field = value;
        update();
    }

    QList<int> series_[3];
    int listSize_ = 10;
    int xGrids_ = 16;
    int yGrids_ = 16;
    QColor colorGrid_ = Qt::blue;
    QColor colorLine_[3] = {Qt::cyan, Qt::black, Qt::black};
    int lineWidth_[3] = {1, 1, 1};
    int maxValue_ = 0;
    bool showMaxVal_ = false;
    bool show0Value_ = false;
    bool startFrom0_ = true;
    bool showYValues_ = false;
    bool startFromRight_ = false;
    bool moveGrid_ = false;
    QColor color_ = QColor(0, 0, 128); // navy
    int gridOffset_ = 0;
};

// The n-th of the 16 standard colours (0 black ... 4 navy ... 12 blue ... 15 white).
QColor StandardColor(int index);
