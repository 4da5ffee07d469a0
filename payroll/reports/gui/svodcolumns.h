#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <memory>

class QCheckBox;
class TFldEdit;
class TLwFldLookup;
class TTableRec;

// The sum columns of the summary sheet given as master value: name, codes
// ("все" for none) and code types by name.
class TGridLSvod : public TGridTools {
    Q_OBJECT

public:
    explicit TGridLSvod(QWidget* parent = nullptr);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void BeforeOperation(int& code, QVariant& key) override;
};

// "Суммируемое поле": a column's name, codes and code types.
class TFormLSvod : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormLSvod(QWidget* parent = nullptr);

    TFldEdit* EName() const { return eName_; }
    TLwFldLookup* ECodes() const { return eCodes_; }
    // "Начисления", "Удержания", "Перечисления", "Прочее": bits 1, 2, 4, 8.
    QCheckBox* TypeBox(int i) const { return types_[i]; }
    void ChooseCodes();

protected:
    void BindControls() override;
    bool CheckAll() override;

private:
    int CheckedTypes() const;

    TFldEdit* eName_;
    TLwFldLookup* eCodes_;
    QCheckBox* types_[4];
};
