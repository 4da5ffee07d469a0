#pragma once

#include "libmain/forms/gridtools.h"

#include <memory>

class TLwMultiSelect;
class TMTable;

// The rows chosen elsewhere, held in the window's own selection table: the
// user sees them, deletes some (the marked ones, else the current one) and
// returns the set. The selection stays open when the window closes, so the
// caller reads it after Execute.
class TGridMultiSelect : public TGridTools {
    Q_OBJECT

public:
    explicit TGridMultiSelect(QWidget* parent = nullptr);
    ~TGridMultiSelect() override;

    TLwMultiSelect* SelectionSet() const { return selection_.get(); }
    TLwMultiSelect* GetSelection() const { return selection_.get(); }
    // The selection becomes a copy of the rows (and the field looks) of
    // source.
    void SetSelection(TMTable& source);

    // Throws "MultiSelect not active" on a closed selection; an OK without
    // an integer key answers -1.
    int Execute() override;
    bool DoOperation(int code, QVariant& key) override;
    void GetColumnDefs(QStringList& lines) override;
    // A table that was open before the window shows gets its columns now.
    void ShowSetup() override;
    void PrepareQuery() override {}
    void SelectionChanged();

private:
    std::unique_ptr<TLwMultiSelect> selection_;
};
