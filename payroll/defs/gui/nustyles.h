#pragma once

#include "payroll/refs/gui/gridstyle.h"

#include <QHash>
#include <QList>

// How rows of codes stand out in the lists of codes: by default by the
// code's type (accruals black, deductions and transfers red, others navy,
// system codes teal), the three totals bold; each code may have a look of
// its own. The defaults are one style of five type items and three total
// items; the per-code style has one item per code, whose defaults are the
// current look of its total or type item.
class TDefNUStyleData : public TCustomGridStyle {
public:
    TDefNUStyleData();

    int GetRowStyleIndex(const TLwDataSet&, int) const override { return -1; }
    // The item whose look a code takes by default: its total's, else its
    // type's; nullptr for an unknown type.
    const TStyleItem* DefaultsFor(int code, int nuType);
};

class TNUStyleData : public TCustomGridStyle {
public:
    explicit TNUStyleData(TDefNUStyleData& defaults);

    // Reads the codes, gives each its defaults, then the user's settings.
    void Load() override;
    // Reads the codes and the settings again.
    void Reload();
    // After the defaults changed: every code takes its new defaults, and a
    // code that looked like its defaults looks like the new ones.
    void TakeDefaults();
    // The item of the row's code ("NuCode", else "Code"); -1 without one.
    int GetRowStyleIndex(const TLwDataSet& dataset, int row) const override;
    int IndexOf(int code) const { return index_.value(code, -1); }
    // The code's item, added with its type's defaults when the code is new.
    int EnsureItem(int code, int nuType);
    // The settings key of a code.
    static QString Key(int code);

    // "Изменить внешний вид кода": the dialog "Выделение" over the code's
    // item alone, shown under the code's name; true on OK (the look is then
    // saved).
    bool EditCodeStyle(int code, int nuType, const QString& name);
    // "Внешний вид по умолчанию": the defaults' dialog; the codes follow
    // the new defaults. True on OK.
    bool EditDefaults();

    TDefNUStyleData& Defaults() const { return defaults_; }

private:
    TStyleItem ItemWithDefaults(int code, int nuType) const;

    TDefNUStyleData& defaults_;
    QHash<int, int> index_;
    QList<int> codes_;
    QList<int> types_;
};

bool StyleEqualsDefaults(const TStyleItem& item);
