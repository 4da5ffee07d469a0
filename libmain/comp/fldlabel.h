#pragma once

#include "libmain/comp/controlreclink.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lwlabel.h"

// A label that shows one field of a record; unbound it is empty.
class TFldLabel : public TLwLabel, public IRecBoundControl {
    Q_OBJECT
public:
    explicit TFldLabel(QWidget* parent = nullptr);
    ~TFldLabel() override;

    QString FieldName() const { return link_.FieldName(); }
    void SetFieldName(const QString& name) { link_.SetFieldName(name); }
    void SetTableRecord(TTableRec* rec) { link_.SetTableRecord(rec); }
    TFldRec* Field() const { return link_.Field(); }
    // OnDisplayValue, then the field shows itself in the caption.
    void ShowValue();

    TUpdateEvent OnDisplayValue;

    void BindTableRec(TTableRec* rec) override { SetTableRecord(rec); }
    bool ValidateField() override { return true; }

private:
    TControlRecLink link_;
};
