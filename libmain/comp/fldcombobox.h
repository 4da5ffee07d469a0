#pragma once

#include "libmain/comp/controlreclink.h"
#include "libmain/comp/fldcontrols.h"

#include <QComboBox>
#include <QStringList>

#include <functional>

enum class TComboBoxStyle { csDropDown, csDropDownList };

// A field chosen from a fixed list. Each line of ChoiceList is
// "item text[;value text[;code]]": the item text is what the list shows; the
// value text (the item text when blank) is what a text field stores; with
// IsNumeric each line also has an integer code (the part after the second
// ";", else the second part, else the whole line), which an integer field
// stores, and a text field stores as decimal text.
//
// A drop-down-list box without an OnChange handler stores the user's choice
// at once; leaving the box or a card's check runs Apply, which checks the
// choice against the field and stores it. Showing never changes the field: a
// value that no line stands for shows no choice and stays as it is until the
// user chooses a line, and a null field shows no choice either.
class TFldComboBox : public QComboBox, public IRecBoundControl {
    Q_OBJECT
public:
    explicit TFldComboBox(QWidget* parent = nullptr);
    ~TFldComboBox() override;

    QString FieldName() const { return link_.FieldName(); }
    void SetFieldName(const QString& name) { link_.SetFieldName(name); }
    void SetTableRecord(TTableRec* rec) { link_.SetTableRecord(rec); }
    TFldRec* Field() const { return link_.Field(); }

    bool Required = false;
    const QStringList& ChoiceList() const { return choiceList_; }
    // Shows "Неверно задан код %s!" for a code that is no integer and throws
    // it; the items then stay as they were.
    void SetChoiceList(const QStringList& lines);
    bool IsNumeric() const { return isNumeric_; }
    void SetIsNumeric(bool on);
    TComboBoxStyle Style() const { return style_; }
    // Numeric boxes keep the drop-down-list style.
    void SetStyle(TComboBoxStyle style);

    TUpdateEvent OnDisplayValue;
    TUpdateEvent OnUpdateRecord;
    std::function<void(QObject* sender)> OnChange;

    struct TChoice {
        QString item;
        QString value;
        int code = -1;
    };
    // Throws Exception "Неверно задан код %s!" (numeric lines only).
    static TChoice ParseChoice(const QString& line, bool numeric);

    // The field's value again.
    void ShowValue();
    void SelectValue(int code, const QString& text);
    // -1 when nothing is chosen (and for other styles than drop-down list).
    int GetCode() const;
    QString GetValueText() const;
    // Throws Exception "Обязательный ввод!", "Обязательное значение!" or
    // "Недопустимый тип=%d Name=%s".
    void CheckValue() const;
    void StoreValue();
    // CheckValue, then StoreValue; a refusal is shown, the box takes the
    // focus and false comes back.
    bool Apply();

    void BindTableRec(TTableRec* rec) override { SetTableRecord(rec); }
    bool ValidateField() override { return Apply(); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplyChoiceList(const QStringList& lines);
    void DataChanged();
    void Changed();
    void Fire(const TUpdateEvent& event);

    TControlRecLink link_;
    QStringList choiceList_;
    QList<TChoice> choices_;
    bool isNumeric_ = false;
    // Focus changes wait while the focus is leaving the box.
    bool leaving_ = false;
    TComboBoxStyle style_ = TComboBoxStyle::csDropDownList;
};
