#pragma once

#include <QCheckBox>

#include <functional>

// A check box with a change event. The user's toggle (unchecked → grayed
// when AllowGrayed, else checked; checked → unchecked; grayed → checked) and
// SetState fire OnChange; setting Checked from code does not.
class TLwCustomCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TLwCustomCheckBox(QWidget* parent = nullptr);
    TLwCustomCheckBox(const QString& caption, QWidget* parent);

    bool AllowGrayed() const { return isTristate(); }
    void SetAllowGrayed(bool on) { setTristate(on); }
    Qt::CheckState State() const { return checkState(); }
    void SetState(Qt::CheckState state);
    bool Checked() const { return checkState() == Qt::Checked; }
    void SetChecked(bool on);

    std::function<void(QObject* sender)> OnChange;

protected:
    virtual void Change();
    void nextCheckState() override;

private:
    bool notify_ = true;
};

class TLwCheckBox : public TLwCustomCheckBox {
    Q_OBJECT
public:
    using TLwCustomCheckBox::TLwCustomCheckBox;
};
