#pragma once

#include "libmain/comp/lwflddropdown.h"
#include "libmain/comp/typesearchlist.h"

#include <QListWidget>
#include <QStringList>

#include <functional>

class TLwFldLookupCustom;

// The pop-up list of the string lookups. A mouse release closes the list,
// accepting inside it.
class TDropDownList : public TTypeSearchList {
    Q_OBJECT
public:
    explicit TDropDownList(TLwFldLookupCustom* editor);
};

// A lookup over a fixed list of strings "display text;value": the text
// before the first ";" is shown, the text after it is the value (the whole
// string when nothing follows the ";"; a string without ";" is both).
// An editable lookup shows and writes the value; a read-only one shows the
// display text and writes the value of the chosen item.
class TLwFldLookupCustom : public TLwFldDropDownCustom {
    Q_OBJECT
public:
    explicit TLwFldLookupCustom(QWidget* parent = nullptr);

    const QStringList& DropDownStrings() const { return strings_; }
    void SetDropDownStrings(const QStringList& strings);
    static QString DisplayPart(const QString& item);
    static QString ValuePart(const QString& item);
    // The first item whose value equals value, case ignored; -1 when none.
    int IndexOfValue(const QString& value) const;
    // The selected item (-1: none).
    int ItemIndex() const;

    // Read-only with an item selected: that item's value; otherwise the text.
    QString GetValueText() const;
    // Selects the item of the value; a read-only lookup shows its display
    // text (empty when none matches), an editable one the value itself.
    void SetValueText(const QString& value);

    TDropDownList* List() const { return list_; }

    void DropDown() override;
    void CloseUp(bool accept) override;
    bool Validate() override;
    void CheckRequired() override;

protected:
    void NotifyField() override;
    // A read-only lookup shows display texts, which the field's width does
    // not limit.
    void SetMaxLengthFromField() override;

private:
    void RebuildList();
    void SelectForText();
    int ListWidth() const;

    QStringList strings_;
    TDropDownList* list_;
};

class TLwFldLookup : public TLwFldLookupCustom {
    Q_OBJECT
public:
    using TLwFldLookupCustom::TLwFldLookupCustom;
};

// A read-only lookup of the first reference books (numbers 1 to 3) that are
// registered: "caption;number".
class TLwFldCorRef : public TLwFldLookup {
    Q_OBJECT
public:
    explicit TLwFldCorRef(QWidget* parent = nullptr);
};
