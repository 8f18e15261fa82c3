#include "clients/ui/EmulVT.h"

#include "clients/telnetkeys.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Code page 437, bytes 128-255.
const char16_t Cp437High[128] = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00a0',
};

// OSC and DCS strings (title, clipboard, colour changes, anything a terminal might
// act on) are swallowed here rather than left to the emulation's defaults.
int swallowString(const char*, size_t, void*)
{
    return 1;
}

const VTermParserCallbacks Fallbacks = {
    nullptr, nullptr, nullptr, nullptr, swallowString, swallowString, nullptr,
};

} // namespace

struct EmulVTCallbacks {
    static int damage(VTermRect, void* user)
    {
        static_cast<TEmulVT*>(user)->update();
        return 1;
    }
    static int moveCursor(VTermPos pos, VTermPos, int visible, void* user)
    {
        auto* t = static_cast<TEmulVT*>(user);
        t->cursorRow_ = pos.row;
        t->cursorCol_ = pos.col;
        t->cursorVisible_ = visible;
        t->update();
        return 1;
    }
    static int setTermProp(VTermProp prop, VTermValue* val, void* user)
    {
        auto* t = static_cast<TEmulVT*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) t->cursorVisible_ = val->boolean;
        // Title and icon name are not shown anywhere: nothing else to do.
        return 1;
    }
    static int bell(void* user)
    {
        Q_EMIT static_cast<TEmulVT*>(user)->bell();
        return 1;
    }
    static int pushLine(int cols, const VTermScreenCell* cells, void* user)
    {
        auto* t = static_cast<TEmulVT*>(user);
        TEmulVT::Line line;
        line.reserve(size_t(cols));
        for (int c = 0; c < cols; ++c) line.push_back(t->store(cells[c]));
        t->scrollback_.push_back(std::move(line));
        if (t->scrollback_.size() > size_t(TEmulVT::MaxScrollback)) t->scrollback_.pop_front();
        t->layoutScrollBar();
        return 1;
    }
    static int popLine(int cols, VTermScreenCell* cells, void* user)
    {
        auto* t = static_cast<TEmulVT*>(user);
        if (t->scrollback_.empty()) return 0;
        const TEmulVT::Line line = std::move(t->scrollback_.back());
        t->scrollback_.pop_back();
        for (int c = 0; c < cols; ++c) {
            VTermScreenCell& cell = cells[c];
            cell = VTermScreenCell{};
            cell.width = 1;
            const char32_t ch = c < int(line.size()) ? line[size_t(c)].ch : U' ';
            cell.chars[0] = ch == U' ' ? 0 : ch;
            vterm_color_rgb(&cell.fg, 0xc0, 0xc0, 0xc0);
            vterm_color_rgb(&cell.bg, 0, 0, 0);
            if (c < int(line.size())) {
                const auto& s = line[size_t(c)];
                vterm_color_rgb(&cell.fg, qRed(s.fg), qGreen(s.fg), qBlue(s.fg));
                vterm_color_rgb(&cell.bg, qRed(s.bg), qGreen(s.bg), qBlue(s.bg));
                cell.attrs.bold = s.bold;
                cell.attrs.reverse = s.reverse;
                cell.attrs.underline = s.underline;
            }
        }
        t->layoutScrollBar();
        return 1;
    }
    static void output(const char* s, size_t len, void* user)
    {
        Q_EMIT static_cast<TEmulVT*>(user)->answer(QByteArray(s, qsizetype(len)));
    }
};

namespace {

const VTermScreenCallbacks ScreenCallbacks = {
    EmulVTCallbacks::damage,   nullptr,          EmulVTCallbacks::moveCursor, EmulVTCallbacks::setTermProp,
    EmulVTCallbacks::bell,     nullptr,          EmulVTCallbacks::pushLine,   EmulVTCallbacks::popLine,
};

} // namespace

TEmulVT::TEmulVT(QWidget* parent) : QWidget(parent), bar_(new QScrollBar(Qt::Vertical, this))
{
    setObjectName(QStringLiteral("EmulVT1"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, EmulVTCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &ScreenCallbacks, this);
    vterm_screen_set_unrecognised_fallbacks(screen_, &Fallbacks, this);
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCROLL);
    VTermColor fg, bg;
    vterm_color_rgb(&fg, 0xc0, 0xc0, 0xc0);
    vterm_color_rgb(&bg, 0, 0, 0);
    vterm_state_set_default_colors(vterm_obtain_state(vt_), &fg, &bg);
    vterm_screen_reset(screen_, 1);
    connect(bar_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    setTerminalFont(QString(), 12);
}

TEmulVT::~TEmulVT()
{
    vterm_free(vt_);
}

void TEmulVT::setTerminalFont(const QString& family, int pointSize)
{
    // The named font when the system has it as a fixed-pitch face, else the system's fixed font.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!family.isEmpty() && QFontDatabase::families().contains(family) && QFontDatabase::isFixedPitch(family))
        f.setFamily(family);
    f.setPointSize(std::max(2, pointSize));
    f.setStyleHint(QFont::TypeWriter);
    font_ = f;
    boldFont_ = f;
    boldFont_.setBold(true);
    const QFontMetrics m(font_);
    cellW_ = std::max(1, m.horizontalAdvance(QLatin1Char('M')));
    cellH_ = std::max(1, m.height());
    ascent_ = m.ascent();
    updateGeometry();
    update();
}

QSize TEmulVT::sizeHint() const
{
    return {cols_ * cellW_ + bar_->sizeHint().width(), rows_ * cellH_};
}

void TEmulVT::setSize(int cols, int rows)
{
    cols = std::clamp(cols, MinCols, MaxCols);
    rows = std::clamp(rows, MinRows, MaxRows);
    if (cols == cols_ && rows == rows_) return;
    cols_ = cols;
    rows_ = rows;
    vterm_set_size(vt_, rows_, cols_);
    vterm_screen_flush_damage(screen_);
    layoutScrollBar();
    updateGeometry();
    update();
    Q_EMIT sizeChanged(cols_, rows_);
}

void TEmulVT::WriteChar(char c)
{
    feed(QByteArray(1, c));
}

void TEmulVT::WriteStr(const QByteArray& text)
{
    feed(text);
}

void TEmulVT::WriteBuffer(const char* data, int length)
{
    if (length > 0) feed(QByteArray(data, length));
}

void TEmulVT::Clear()
{
    vterm_screen_reset(screen_, 1);
    vterm_screen_flush_damage(screen_);
    scrollback_.clear();
    hasSelection_ = false;
    layoutScrollBar();
    update();
}

void TEmulVT::feed(const QByteArray& bytes)
{
    QByteArray in;
    in.reserve(bytes.size() + 8);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\n' && AutoLF) in.append('\r');
        if (Xlat && b >= 0x80) {
            in.append(QString(QChar(Cp437High[b - 0x80])).toUtf8());
        } else {
            in.append(ch);
        }
        if (b == '\r' && AutoCR) in.append('\n');
    }
    vterm_input_write(vt_, in.constData(), size_t(in.size()));
    vterm_screen_flush_damage(screen_);
    if (bar_->value() != bar_->maximum()) bar_->setValue(bar_->maximum());
}

TEmulVT::StoredCell TEmulVT::store(const VTermScreenCell& cell) const
{
    StoredCell s;
    s.ch = cell.chars[0] ? char32_t(cell.chars[0]) : U' ';
    VTermColor fg = cell.fg, bg = cell.bg;
    vterm_screen_convert_color_to_rgb(screen_, &fg);
    vterm_screen_convert_color_to_rgb(screen_, &bg);
    s.fg = qRgb(fg.rgb.red, fg.rgb.green, fg.rgb.blue);
    s.bg = qRgb(bg.rgb.red, bg.rgb.green, bg.rgb.blue);
    s.bold = cell.attrs.bold;
    s.reverse = cell.attrs.reverse;
    s.underline = cell.attrs.underline != 0;
    return s;
}

TEmulVT::Cell TEmulVT::cellAt(int row, int col) const
{
    Cell out;
    StoredCell s;
    s.fg = defaultFg_.rgb();
    s.bg = defaultBg_.rgb();
    if (row < 0) {
        const int index = int(scrollback_.size()) + row;
        if (index >= 0 && col >= 0 && col < int(scrollback_[size_t(index)].size()))
            s = scrollback_[size_t(index)][size_t(col)];
    } else if (row < rows_ && col >= 0 && col < cols_) {
        VTermScreenCell cell;
        if (vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) s = store(cell);
    }
    out.text = QString::fromUcs4(&s.ch, 1);
    out.fg = QColor(s.fg);
    out.bg = QColor(s.bg);
    out.bold = s.bold;
    out.reverse = s.reverse;
    out.underline = s.underline;
    return out;
}

QString TEmulVT::rowText(int row) const
{
    QString text;
    const int width = row < 0 && int(scrollback_.size()) + row >= 0
                          ? int(scrollback_[size_t(int(scrollback_.size()) + row)].size())
                          : cols_;
    for (int c = 0; c < width; ++c) text += cellAt(row, c).text;
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
}

int TEmulVT::cursorRow() const
{
    return cursorRow_;
}

int TEmulVT::cursorCol() const
{
    return cursorCol_;
}

void TEmulVT::layoutScrollBar()
{
    const int lines = int(scrollback_.size());
    const bool atEnd = bar_->value() == bar_->maximum();
    bar_->setRange(0, lines);
    bar_->setPageStep(rows_);
    if (atEnd) bar_->setValue(lines);
    const int w = bar_->sizeHint().width();
    bar_->setGeometry(width() - w, 0, w, height());
}

void TEmulVT::resizeEvent(QResizeEvent*)
{
    layoutScrollBar();
}

void TEmulVT::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), defaultBg_);
    const int offset = bar_->maximum() - bar_->value(); // lines scrolled back
    for (int r = 0; r < rows_; ++r) {
        const int row = r - offset;
        for (int c = 0; c < cols_; ++c) {
            const Cell cell = cellAt(row, c);
            QColor fg = cell.fg, bg = cell.bg;
            if (cell.reverse) std::swap(fg, bg);
            const bool cursorHere = offset == 0 && row == cursorRow_ && c == cursorCol_ && cursorVisible_;
            if (selected(row, c) || (cursorHere && hasFocus())) std::swap(fg, bg);
            const QRect box(c * cellW_, r * cellH_, cellW_, cellH_);
            if (bg != defaultBg_) p.fillRect(box, bg);
            if (cursorHere && !hasFocus()) {
                p.setPen(fg);
                p.drawRect(box.adjusted(0, 0, -1, -1));
            }
            if (cell.text != QLatin1String(" ")) {
                p.setFont(cell.bold ? boldFont_ : font_);
                p.setPen(fg);
                p.drawText(box.x(), box.y() + ascent_, cell.text);
            }
            if (cell.underline) p.fillRect(box.x(), box.bottom() - 1, cellW_, 1, fg);
        }
    }
}

void TEmulVT::keyPressEvent(QKeyEvent* event)
{
    const auto mods = event->modifiers();
    const int key = event->key();
    if ((mods & Qt::ControlModifier)
        && (key == Qt::Key_Insert || ((mods & Qt::ShiftModifier) && key == Qt::Key_C))) {
        copySelection();
        return;
    }
    if ((mods & Qt::ShiftModifier) && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        bar_->setValue(bar_->value() + (key == Qt::Key_PageUp ? -rows_ : rows_));
        return;
    }
    const QByteArray seq = TelnetKeySequence(key, FKeys);
    if (!seq.isEmpty()) {
        Q_EMIT keyBuffer(seq);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Q_EMIT keyPress(QLatin1Char('\r'));
        return;
    }
    if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
        Q_EMIT keyPress(QChar(char16_t(key - Qt::Key_A + 1)));
        return;
    }
    if ((mods & Qt::ControlModifier) && key == Qt::Key_BracketRight) {
        Q_EMIT keyPress(QChar(char16_t(0x1d)));
        return;
    }
    QString text = event->text();
    if (text.isEmpty()) {
        if (key == Qt::Key_Backspace) text = QStringLiteral("\b");
        else if (key == Qt::Key_Tab) text = QStringLiteral("\t");
        else if (key == Qt::Key_Escape) text = QStringLiteral("\x1b");
    }
    for (QChar c : text) Q_EMIT keyPress(c);
}

QPoint TEmulVT::cellOf(const QPoint& pixel) const
{
    const int offset = bar_->maximum() - bar_->value();
    const int col = std::clamp(pixel.x() / cellW_, 0, cols_ - 1);
    const int r = std::clamp(pixel.y() / cellH_, 0, rows_ - 1);
    return {col, r - offset};
}

void TEmulVT::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    Q_EMIT clicked();
    if (event->button() != Qt::LeftButton) return;
    selecting_ = true;
    hasSelection_ = false; // nothing selected until the mouse moves to another cell
    selA_ = selB_ = cellOf(event->position().toPoint());
    update();
}

void TEmulVT::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_) return;
    selB_ = cellOf(event->position().toPoint());
    hasSelection_ = hasSelection_ || selB_ != selA_;
    update();
}

void TEmulVT::mouseReleaseEvent(QMouseEvent* event)
{
    if (!selecting_) return;
    selecting_ = false;
    if (event->button() == Qt::LeftButton && !selectedText().isEmpty()) {
        if (QClipboard* cb = QApplication::clipboard(); cb && cb->supportsSelection())
            cb->setText(selectedText(), QClipboard::Selection);
    }
}

void TEmulVT::wheelEvent(QWheelEvent* event)
{
    bar_->setValue(bar_->value() - event->angleDelta().y() / 40);
}

void TEmulVT::selectCells(int row1, int col1, int row2, int col2)
{
    selA_ = {col1, row1};
    selB_ = {col2, row2};
    hasSelection_ = true;
    update();
}

bool TEmulVT::selected(int row, int col) const
{
    if (!hasSelection_) return false;
    QPoint a = selA_, b = selB_;
    if (b.y() < a.y() || (b.y() == a.y() && b.x() < a.x())) std::swap(a, b);
    if (row < a.y() || row > b.y()) return false;
    if (row == a.y() && col < a.x()) return false;
    if (row == b.y() && col > b.x()) return false;
    return true;
}

QString TEmulVT::selectedText() const
{
    if (!hasSelection_) return {};
    QPoint a = selA_, b = selB_;
    if (b.y() < a.y() || (b.y() == a.y() && b.x() < a.x())) std::swap(a, b);
    QStringList lines;
    for (int row = a.y(); row <= b.y(); ++row) {
        QString line;
        const int from = row == a.y() ? a.x() : 0;
        const int to = row == b.y() ? b.x() : cols_ - 1;
        for (int c = from; c <= to; ++c) line += cellAt(row, c).text;
        while (line.endsWith(QLatin1Char(' '))) line.chop(1);
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

void TEmulVT::copySelection()
{
    const QString text = selectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}
