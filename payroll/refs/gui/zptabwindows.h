#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

#include <QString>

class QLabel;
class TDateEdit;
class TFldCheckBox;
class TFldEdit;

// The grade tables, each version with its entry date. A copy is a new
// version dated today with the bands of the one copied.
class TGridTabRef_ : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridTabRef_(QWidget* parent = nullptr);

    QString GetSelectSql() override;
    void GetColumnDefs(QStringList& lines) override;
    void BeforeOperation(int& code, QVariant& key) override;

private:
    bool HasNotMin();
};

// The bands of one version, by their lower edge. A new band starts where
// the last one ends.
class TGridBTab : public TGridTools {
    Q_OBJECT

public:
    explicit TGridBTab(QWidget* parent = nullptr);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void BeforeOperation(int& code, QVariant& key) override;

protected:
    void DoAfterOpen() override;
};

// A band: for a value from .. to, take the percent plus a fixed value.
class TFormBTab : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormBTab(QWidget* parent = nullptr);

    TFldEdit* EMinSum() const { return eMinSum_; }
    TFldEdit* EMaxSum() const { return eMaxSum_; }
    TFldEdit* EPrc() const { return ePrc_; }
    TFldEdit* EFixSum() const { return eFixSum_; }

private:
    TFldEdit* eMinSum_;
    TFldEdit* eMaxSum_;
    TFldEdit* ePrc_;
    TFldEdit* eFixSum_;
};

// A version of a grade table with its bands. The version is written to the
// database as the card opens, so that bands can be added before it is
// saved; cancelling removes it again. Who changed the version last is
// written only when something of it changed.
class TFormHTab : public TFormRef {
    Q_OBJECT

public:
    explicit TFormHTab(QWidget* parent = nullptr);

    TDateEdit* EInpDate() const { return eInpDate_; }
    TFldCheckBox* ENotMin() const { return eNotMin_; }
    QLabel* LUser() const { return lUser_; }
    TGridBTab* Lines() const { return lines_; }

    int BeginEdit(int mode, TTableRec* rec) override;
    void PrepareRec() override;
    void SetupControls() override;
    void ApplyModeToControls() override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;
    bool CanSave() override;
    bool ApplyRec(int state, TTableRec* rec) override;

private:
    QString Field(const char* name) const;
    void OpenLines();

    TDateEdit* eInpDate_;
    TFldCheckBox* eNotMin_;
    QLabel* lUser_;
    QWidget* pGrid_;
    TGridBTab* lines_ = nullptr;
    bool linesChanged_ = false;
    // The version as the card found it.
    QString shifrAtOpen_, nameAtOpen_, dateAtOpen_;
};

void RegisterTabWindows();
