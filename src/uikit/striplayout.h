#pragma once
// The tool strip's layout: one row like QHBoxLayout while every control fits
// at its preferred width; narrower, the controls flow into further rows, each
// at least as wide as it asks (a label is never cut), the boxes with a
// stretch sharing what is left of their row. Stretch spacers vanish then.

#include <QHBoxLayout>

class StripLayout : public QHBoxLayout {
public:
    using QHBoxLayout::QHBoxLayout;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override { return heightForWidth(width); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // Whether the controls need more than one row at this width.
    bool wrapsAt(int width) const;

private:
    // Lays the items out in rows inside `rect` (only measures when !apply);
    // returns the height used.
    int flow(const QRect& rect, bool apply) const;
    int oneRowWidth() const;
};
