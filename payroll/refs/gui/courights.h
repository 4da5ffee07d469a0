#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class QTabWidget;
class TFldComboBox;
class TLwFldRefLookup;

// "Доступы к изменению филиалов": which branches each user may change (his own,
// a list, or all). Deleted users are drawn bold. Every change makes the
// program read the rights again.
class TGridCouHdrRights : public TGridTools {
    Q_OBJECT

public:
    explicit TGridCouHdrRights(QWidget* parent = nullptr);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void AfterCard(bool result, int code) override;
    void InitFilter() override;
    void RebuildColumns() override;
};

// The card of one user's rights: the user, the kind of rights and the page
// of branches of a list right.
class TFormCouHdrRights : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormCouHdrRights(QWidget* parent = nullptr);

    TLwFldRefLookup* EUsrCode() const { return eUsrCode_; }
    TFldComboBox* EKind() const { return eKind_; }
    QTabWidget* Pages() const { return pages_; }

    TPageFormClass PageFormClass(int index) const override;
    void SetCheckRequired(bool on) override;
    void BindControls() override;
    int BeginEdit(int mode, TTableRec* rec) override;

private:
    TLwFldRefLookup* eUsrCode_;
    TFldComboBox* eKind_;
    QTabWidget* pages_;
};

// The page "Доступы" of the rights card: every branch that is not deleted,
// "*" in "Изменение" for those the right lists. While the card edits, a
// click on that cell or Space toggles the branch.
class TGridCouLstRights : public TGridTools {
    Q_OBJECT

public:
    explicit TGridCouLstRights(QWidget* parent = nullptr);

    void SetOperations(const TActionSet& operations) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void RebuildColumns() override;
    // Lists or unlists the current branch; false when the card only views.
    bool ToggleCurrent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnChangeColumn(int column) const;
};

// Opens the rights list (the main window's "Доступы к филиалам").
void ShowCouRights(QWidget* mainForm);
