#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QTabWidget;
class TFldComboBox;
class TLSSection;
class TLwFldRefLookup;
class TTableRec;

// "Настройка платежных ведомостей": the defaults of new sheets (compiler,
// reviewer), the "to pay" code, the order of printed sheets, and the user's
// own option of copying the current subdivision from the employees' filter.
// It edits a copy of the section's record; OK writes the values back into
// the section (which the workstation then stores) and the user's option
// into the settings.
class TLSSetForm : public QDialog {
    Q_OBJECT

public:
    explicit TLSSetForm(TLSSection& section, QWidget* parent = nullptr);
    ~TLSSetForm() override;

    TLwFldRefLookup* EMakeCode() const { return eMakeCode_; }
    TLwFldRefLookup* ECheckCode() const { return eCheckCode_; }
    TLwFldRefLookup* ENuCode() const { return eNuCode_; }
    TFldComboBox* ESortedBy() const { return eSortedBy_; }
    QCheckBox* CbCurPodr() const { return cbCurPodr_; }

    // Checks the editors and writes the values; false keeps the window open.
    bool Save();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TLSSection& section_;
    std::unique_ptr<TTableRec> rec_;
    QTabWidget* pages_;
    TLwFldRefLookup* eMakeCode_;
    TLwFldRefLookup* eCheckCode_;
    TLwFldRefLookup* eNuCode_;
    TFldComboBox* eSortedBy_;
    QCheckBox* cbCurPodr_;
};

// Shows the window for the section; true on OK.
bool EditLsSettings(TLSSection& section);
