#pragma once

#include "payroll/work/gui/formdocs.h"

class QTabWidget;
class TGridZdnByOrd;

// "Документ на ввод заданий": the document's header over the list of its
// tasks; the document is written before its first task, and deleting it
// takes its tasks of the current month with it.
class TFormDocsZdn : public TFormCustomDocs {
    Q_OBJECT

public:
    explicit TFormDocsZdn(QWidget* parent = nullptr);

    // The task list (made when the card shows its document).
    TGridZdnByOrd* Tasks() const;

    TPageFormClass PageFormClass(int index) const override;
    void SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode) override;
    int BeginEdit(int mode, TTableRec* rec) override;
    bool DeleteRec(TTableRec* rec) override;

private:
    QTabWidget* pages_;
};
