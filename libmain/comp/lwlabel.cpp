/*
 * Adds up to two bevels around a QLabel, the outer one at the edge and the inner one directly
 * within it. Each setter recomputes the contents margins through UpdateInsets, so that the text
 * keeps clear of what paintEvent draws.
 */
#include "libmain/comp/lwlabel.h"

#include <QPainter>

namespace {

// Shrinks r by one pixel per line drawn, so the caller's next bevel starts where this one ended.
// Any cut other than bvNone and bvLowered is drawn raised.
void DrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width, const QPalette& pal)
{
    if (cut == TBevelCut::bvNone)
        return;
    const QColor topLeft = pal.color(cut == TBevelCut::bvLowered ? QPalette::Shadow : QPalette::Light);
    const QColor bottomRight = pal.color(cut == TBevelCut::bvLowered ? QPalette::Light : QPalette::Shadow);
    for (int i = 0; i < width; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

TLwLabel::TLwLabel(QWidget* parent) : QLabel(parent)
{
    UpdateInsets();
}

void TLwLabel::SetBevelInner(TBevelCut cut)
{
    bevelInner_ = cut;
    UpdateInsets();
}

void TLwLabel::SetBevelOuter(TBevelCut cut)
{
    bevelOuter_ = cut;
    UpdateInsets();
}

void TLwLabel::SetBevelWidth(int width)
{
    bevelWidth_ = width;
    UpdateInsets();
}

void TLwLabel::SetHMargin(int margin)
{
    hMargin_ = margin;
    UpdateInsets();
}

void TLwLabel::UpdateInsets()
{
    int bevels = 0;
    if (bevelOuter_ != TBevelCut::bvNone)
        bevels += bevelWidth_;
    if (bevelInner_ != TBevelCut::bvNone)
        bevels += bevelWidth_;
    // With both bevels, a width of 2 and a margin of 3, the sides get 7 and the top and bottom 4.
    setContentsMargins(bevels + hMargin_, bevels, bevels + hMargin_, bevels);
    update();
}

void TLwLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    QPainter p(this);
    QRect r = rect();
    DrawBevel(p, r, bevelOuter_, bevelWidth_, palette());
    DrawBevel(p, r, bevelInner_, bevelWidth_, palette());
}
