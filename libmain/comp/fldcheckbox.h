#pragma once

#include "libmain/comp/controlreclink.h"
#include "libmain/comp/fldcontrols.h"

#include <QCheckBox>

// An integer field as a check box: checked stands for MaxValue, unchecked for
// MinValue. The box shows checked for every value but MinValue, and follows
// its record live. Showing never writes: the field is written only when the
// box's state differs from the state the field's value shows (a click, or
// WriteToField when a card checks its controls), so a value that is neither
// MinValue nor MaxValue stays as it is until the user changes the box.
class TFldCheckBox : public QCheckBox, public IRecBoundControl {
    Q_OBJECT
public:
    explicit TFldCheckBox(QWidget* parent = nullptr);
    ~TFldCheckBox() override;

    QString FieldName() const { return link_.FieldName(); }
    void SetFieldName(const QString& name) { link_.SetFieldName(name); }
    TRecSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TRecSource* source) { link_.SetDataSource(source); }
    void SetTableRecord(TTableRec* rec) { link_.SetTableRecord(rec); }
    TFldRec* Field() const { return link_.Field(); }

    int MinValue = 0;
    int MaxValue = 1;
    // The last value taken (shown or chosen).
    int Value() const { return value_; }
    // Takes the value: the box is written and shown again.
    void SetValue(int value);
    // Sets the state from code and writes it.
    void SetChecked(bool on);

    // Success also when nothing needed writing; a field that refuses the
    // value (an exception in the events or the field) answers false.
    bool WriteToField();
    void ShowValue();

    TUpdateEvent OnDisplayValue;
    TUpdateEvent OnBeforeUpdateRecord;
    TUpdateEvent OnAfterUpdateRecord;

    void BindTableRec(TTableRec* rec) override { SetTableRecord(rec); }
    bool ValidateField() override { return WriteToField(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DataChanged();
    void Fire(const TUpdateEvent& event);

    TControlRecLink link_;
    int value_ = 0;
};
