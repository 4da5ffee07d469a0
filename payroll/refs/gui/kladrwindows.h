#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

#include <array>
#include <memory>

class QLabel;
class QToolButton;
class TFltSelectValue;
class TKlAdrRef;
class TLwFldRefLookup;

// The list of one level of the address classifier: the post index and the
// names of the enclosing region, district, city and settlement, with a
// filter field for each.
class TGridKlAdr_ : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridKlAdr_(QWidget* parent = nullptr);

    int Level() const;
    TTableRec* GetListRecord() override;
    QString GetSelectSql() override;
    void DoSelectGroup(QStringList& sql) override;
    void GetColumnDefs(QStringList& lines) override;
    void CheckEmptyFilter() override;
    void BeforeOperation(int& code, QVariant& key) override;

private:
    std::unique_ptr<TTableRec> listRec_;
};

// The list of short designations with the level as a filter field: fixed
// when the book was opened for one level, else chosen by the user.
class TGridKlShort_ : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridKlShort_(QWidget* parent = nullptr);

    TFltSelectValue* TypeField() const { return fltNo_; }
    void CheckEmptyFilter() override;
    void BeforeOperation(int& code, QVariant& key) override;

private:
    TFltSelectValue* fltNo_ = nullptr;
};

// The card of a classifier element: its post index and the elements above
// it, kept consistent: choosing a lower parent takes the upper ones from it,
// changing an upper one clears those below.
class TFormKlAdr : public TFormRef {
    Q_OBJECT

public:
    explicit TFormKlAdr(QWidget* parent = nullptr);

    QWidget* PPostIndex() const { return pPostIndex_; }
    TRefFieldEdit* EPostIndex() const { return ePostIndex_; }
    // The parent panels and lookups, region (0) to settlement (3).
    QWidget* ParentPanel(int index) const { return panels_[size_t(index)]; }
    TLwFldRefLookup* ParentLookup(int index) const { return lookups_[size_t(index)]; }
    QToolButton* BtnShortName() const { return btnShortName_; }

    void SetRef(TCustomRef* book) override;
    void SetupControls() override;
    void BindControls() override;
    // The name's last word resolved against the designations of the level.
    void ChooseShortName();

private:
    int Level() const;
    bool Shown(int index) const;
    void ParentChanged(int index);
    QString ExternalWhere(int index) const;
    QVariant ParentValue(int index) const;
    void SetParentValue(int index, const QVariant& value);

    QWidget* pPostIndex_;
    TRefFieldEdit* ePostIndex_;
    std::array<QWidget*, 4> panels_{};
    std::array<TLwFldRefLookup*, 4> lookups_{};
    QToolButton* btnShortName_;
    bool settingParents_ = false;
};

// Makes the classifier's list and card classes known.
void RegisterKlAdrWindows();
