#pragma once

#include "libmain/refs/gui/formref.h"

#include <functional>

class QPushButton;

// What the batch card asks of the formula list: the formulas of one kind
// and owner, their settings kept apart, editable or only viewed.
struct TFormulaListRequest {
    QString SettingsSubType;
    int Kind = 0;
    int OwnerKey = 0;
    bool Editable = false;
    // Follows the list's own caption: ": " + the batch's shifr and name.
    QString CaptionSuffix;
};
// Opens (and runs) the formula list; set by the library of the formulas'
// windows. Without it the batch card offers no formulas.
using TFormulaListOpener = std::function<void(QWidget* parent, const TFormulaListRequest& request)>;
TFormulaListOpener& FormulaListOpener();

// The card of a batch of tasks: its shifr and name, and "Формулы", the
// batch's own formulas, open while the batch is being edited.
class TFormPac : public TFormRef {
    Q_OBJECT

public:
    static constexpr int kFormulaKind = 11;

    explicit TFormPac(QWidget* parent = nullptr);

    QPushButton* BtnFrml() const { return btnFrml_; }
    void ApplyModeToControls() override;
    // Opens the batch's formulas; a new batch is saved first, so that its
    // formulas have an owner.
    void BtnFrmlClick();

private:
    QPushButton* btnFrml_;
};

// Registers the batch card with the reference-book windows.
void RegisterFormPac();
