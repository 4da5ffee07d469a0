#pragma once

#include "payroll/work/gui/formdocs.h"

// The card of an HR order (admittance, dismissal, transfer, change of
// characteristics): its header and the pages "Доп.характеристики" (the
// values the order set) and "Задания" (its tasks). Only an order changing
// characteristics edits its values here; the others show them. Once the
// order holds values its start date, which dates them, stays as it is.
class TFormOrderDocs : public TFormDocs {
    Q_OBJECT

public:
    enum Page { PagePrz, PageZdn, PageTotal };

    explicit TFormOrderDocs(QWidget* parent = nullptr);

    int PageCount() const override { return PageTotal; }
    TPageFormClass PageFormClass(int index) const override;
    QString PageKeyField(int index) const override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;
    void SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode) override;
    void AfterRecAssigned() override;
    void ApplyModeToControls() override;
    void SetPosted(bool on) override;
    // The start date may change while the order holds no value.
    void UpdateDateLock();

private:
    int OrderKind() const;
};
