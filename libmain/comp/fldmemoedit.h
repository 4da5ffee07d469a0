#pragma once

#include "libmain/comp/controlreclink.h"
#include "libmain/comp/fieldeditors.h"
#include "libmain/comp/fldcontrols.h"

#include <QPlainTextEdit>
#include <QPointer>

// A text field as a memo. Entering it shows the field's current value; on
// leaving, a modified memo writes its text (Apply), and a refusal takes the
// user back to it.
class TFldMemoEdit : public QPlainTextEdit, public IFldMemoEdit, public IRecBoundControl {
    Q_OBJECT
public:
    explicit TFldMemoEdit(QWidget* parent = nullptr);
    ~TFldMemoEdit() override;

    QString FieldName() const { return link_.FieldName(); }
    void SetFieldName(const QString& name) { link_.SetFieldName(name); }
    void SetTableRecord(TTableRec* rec) { link_.SetTableRecord(rec); }
    TFldRec* Field() const { return link_.Field(); }

    bool Required = false;
    bool RemoveHard() const override { return removeHard_; }
    void SetRemoveHard(bool on) { removeHard_ = on; }
    QWidget* LabelControl() const override { return label_; }
    void SetLabelControl(QWidget* label) { label_ = label; }

    TUpdateEvent OnDisplayValue;
    // Before the field takes the text.
    TUpdateEvent OnUpdateRecord;

    void ShowValue();
    // Writes the text into the field (true without a field). A required memo
    // with an empty text shows "Обязательный ввод!", takes the focus and
    // answers false; the field's own checks show theirs.
    bool Apply();

    void BindTableRec(TTableRec* rec) override { SetTableRecord(rec); }
    bool ValidateField() override { return Apply(); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TControlRecLink link_;
    QPointer<QWidget> label_;
    bool removeHard_ = false;
    // Focus changes wait while the focus is leaving the memo.
    bool leaving_ = false;
};
