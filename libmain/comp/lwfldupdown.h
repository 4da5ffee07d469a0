#pragma once

#include "libmain/comp/lweditcustom.h"

// An integer editor with two stacked buttons, and the Up and Down keys, that
// step the value by Increment; the value is written at each step. With
// MinValue ≠ MaxValue the steps stay within MinValue..MaxValue.
class TLwFldUpDown : public TLwEditCustom {
    Q_OBJECT
public:
    explicit TLwFldUpDown(QWidget* parent = nullptr);

    TLwSpeedButton* UpButton() const { return upButton_; }
    int MinValue = 0;
    int MaxValue = 0;
    int Increment = 1;

    // The text as an integer, 0 when it is none.
    int GetValue() const;
    virtual void SetValue(int value);
    // One step down or up; failures are ignored (the stepped text stays).
    virtual void Step(bool down);

    void ButtonClick(TLwSpeedButton* button) override;

protected:
    void UpdateButton() override;
    void PositionButton() override;
    void UpdateButtonHint() override;
    TLwSpeedButton* GetButtonForKey(int key) override;

private:
    TLwSpeedButton* upButton_ = nullptr;
};
