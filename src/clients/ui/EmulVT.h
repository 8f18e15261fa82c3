#pragma once
// The terminal control of the Telnet page: a VT100 screen emulated by libvterm
// and drawn here. It shows what it is written (WriteChar/WriteStr/WriteBuffer),
// keeps a bounded scroll-back, selects with the mouse and copies (Ctrl+Insert,
// Ctrl+Shift+C), and reports keys: a typed character as keyPress, a function or
// cursor key as keyBuffer with the bytes of the FKeys table (telnetkeys.h).
//
//   Xlat    bytes 128-255 are taken as code page 437 (else the stream is UTF-8)
//   AutoCR  a CR written is followed by an LF
//   AutoLF  an LF written is preceded by a CR
//
// Escape sequences that would set the title, the clipboard or run anything are
// not acted on: no OSC or DCS string leaves the control. Answers the emulation
// owes the host (device attributes, cursor reports) are raised as answer().

#include <QColor>
#include <QFont>
#include <QWidget>

#include <deque>
#include <vector>

#include <vterm.h>

class QScrollBar;

class TEmulVT : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxScrollback = 2000;
    static constexpr int MinCols = 10, MaxCols = 132, MinRows = 25, MaxRows = 50;

    explicit TEmulVT(QWidget* parent = nullptr);
    ~TEmulVT() override;

    // Writing.
    void WriteChar(char c);
    void WriteStr(const QByteArray& text);
    void WriteBuffer(const char* data, int length);
    void Clear();

    bool Xlat = false;
    bool AutoCR = false;
    bool AutoLF = false;
    int FKeys = 1; // 1 SCO, 2 VT100, 3 A11

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    // Clamped to 10..132 columns, 25..50 rows.
    void setSize(int cols, int rows);
    void setTerminalFont(const QString& family, int pointSize);

    // What is on the screen (row 0 = top of the live screen; negative rows are the
    // scroll-back, -1 the newest line of it).
    struct Cell {
        QString text;
        QColor fg;
        QColor bg;
        bool bold = false;
        bool reverse = false;
        bool underline = false;
    };
    Cell cellAt(int row, int col) const;
    QString rowText(int row) const; // trailing blanks removed
    int cursorRow() const;
    int cursorCol() const;
    bool cursorVisible() const { return cursorVisible_; }
    int scrollbackLines() const { return int(scrollback_.size()); }
    QString selectedText() const;
    void selectCells(int row1, int col1, int row2, int col2);
    void copySelection();
    QSize sizeHint() const override;
    QSize cellSize() const { return {cellW_, cellH_}; }

Q_SIGNALS:
    void keyPress(QChar c);
    void keyBuffer(const QByteArray& bytes);
    void answer(const QByteArray& bytes);
    void sizeChanged(int cols, int rows);
    void bell();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override { return false; } // Tab is a key for the host

private:
    struct StoredCell {
        char32_t ch = U' ';
        QRgb fg = 0;
        QRgb bg = 0;
        bool bold = false, reverse = false, underline = false;
    };
    using Line = std::vector<StoredCell>;

    friend struct EmulVTCallbacks;

    StoredCell store(const VTermScreenCell& cell) const;
    QPoint cellOf(const QPoint& pixel) const; // (col, row) with row in scroll-back terms
    bool selected(int row, int col) const;
    void feed(const QByteArray& bytes);
    void layoutScrollBar();

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int cols_ = 80;
    int rows_ = 25;
    int cursorRow_ = 0;
    int cursorCol_ = 0;
    bool cursorVisible_ = true;
    std::deque<Line> scrollback_;
    QScrollBar* bar_;
    QFont font_;
    QFont boldFont_;
    int cellW_ = 8;
    int cellH_ = 16;
    int ascent_ = 12;
    QColor defaultFg_{0xc0, 0xc0, 0xc0};
    QColor defaultBg_{0, 0, 0};
    bool selecting_ = false;
    bool hasSelection_ = false;
    QPoint selA_; // (column, row) in cellAt's row numbering
    QPoint selB_;
};
