#pragma once

#include <QLabel>

enum class TBevelCut { bvNone, bvLowered, bvRaised };

// A label with the bevels of a panel: the text is inset by the bevels and by
// HMargin on the left and right; the outer bevel, then the inner one, are
// drawn over the label's rectangle (lowered: shadow at the top and left).
class TLwLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLwLabel(QWidget* parent = nullptr);

    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut cut);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut cut);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int width);
    int HMargin() const { return hMargin_; }
    void SetHMargin(int margin);
    // Kept with the form's layout; the label's height is the layout's.
    bool AutoHeight = true;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateInsets();

    TBevelCut bevelInner_ = TBevelCut::bvNone;
    TBevelCut bevelOuter_ = TBevelCut::bvNone;
    int bevelWidth_ = 1;
    int hMargin_ = 4;
};
