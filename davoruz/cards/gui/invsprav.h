#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class QButtonGroup;
class QRadioButton;
class TDateEdit;
class TFltIntSimple;
class TLwEditCustom;

// The disability certificates of one tax card (IncInvSprav): number, date of
// issue, the date the disability is established until and the group. The
// list shows the certificates of its master card alone; a new certificate
// belongs to that card. A certificate open in one window is refused to the
// others with its holder's name.
class TGridInvSprav : public TGridTools {
    Q_OBJECT

public:
    explicit TGridInvSprav(QWidget* parent = nullptr);

    TFltIntSimple* FltCardCode() const { return fltCardCode_; }
    // Without the right to change it the card's certificates are only shown.
    void SetEditable(bool on);

    void SetMasterValue(const QVariant& value) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;

private:
    TFltIntSimple* fltCardCode_;
};

// "Справки инвалидов": one certificate. The group is a choice of three; a
// stored group outside them selects none and stays until the clerk chooses.
class TFormInvSprav : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormInvSprav(QWidget* parent = nullptr);

    TLwEditCustom* ENum() const { return eNum_; }
    TDateEdit* EDat() const { return eDat_; }
    TDateEdit* ESrok() const { return eSrok_; }
    QRadioButton* GroupButton(int index) const;
    // The chosen group, -1 without one.
    int CheckedGroup() const;

    void BindControls() override;

private:
    void GroupChosen();

    TLwEditCustom* eNum_;
    TDateEdit* eDat_;
    TDateEdit* eSrok_;
    QButtonGroup* group_;
};

// The group's name as the list shows it; empty outside 0 … 2.
QString InvGroupName(int group);

// Opens the certificates of the card as a list of its own (the tax card
// editor's button): editable while the card is.
void ShowInvSprav(int cardKey, bool editable, QWidget* owner);
