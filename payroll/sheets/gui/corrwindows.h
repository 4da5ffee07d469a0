#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

class QLabel;
class TFldComboBox;
class TLwFldRefLookup;

// The list of payment recipients: code, name, the source ("юр.лицо" or
// "физ.лицо") and the kind of payment document by name.
class TCorrGrid : public TGridSpr {
    Q_OBJECT

public:
    explicit TCorrGrid(QWidget* parent = nullptr);
    QString GetSelectSql() override;
    void GetColumnDefs(QStringList& lines) override;
};

// A recipient's card: code and name, the kind of document, the source book
// and its entry, the bank and registration details, and the entry's
// address (shown, not stored). Changing the source empties the details and
// makes the kind follow the source; choosing an entry copies its details.
class TCorrForm : public TFormRef {
    Q_OBJECT

public:
    explicit TCorrForm(QWidget* parent = nullptr);

    TFldComboBox* EType() const { return eType_; }
    TFldComboBox* ESource() const { return eSource_; }
    TLwFldRefLookup* EMainCode() const { return eMainCode_; }
    QLabel* LAddress() const { return lAddress_; }
    TRefFieldEdit* Edit(const QString& field) const;

    void SetupControls() override;

private:
    void RecordChanged(TFldRec* field);
    void ShowAddress();
    void ShowFields();
    // The entry's editor looks up in the book of the source.
    void BindEntryBook();
    void CopyEntry();

    TFldComboBox* eType_;
    TFldComboBox* eSource_;
    TLwFldRefLookup* eMainCode_;
    QLabel* lAddress_;
    QList<TRefFieldEdit*> edits_;
    bool copying_ = false;
};

void RegisterCorrWindows();
