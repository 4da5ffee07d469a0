#pragma once

#include "payroll/defs/gui/wgbkhighlighter.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class THlAttributesPanel;

// "Настройка редактора" of the formula editor: the attributes of the
// highlighter, the font and the hint on click, shown at once on a sample
// formula. The caller takes the sample's look when the dialog is confirmed
// with "Применить".
class TFormWgbkSet : public QDialog {
    Q_OBJECT

public:
    explicit TFormWgbkSet(QWidget* parent = nullptr);

    // Takes the look of an editor with its highlighter; hintsReady enables
    // "Подсказка на щелчок".
    void LoadFrom(const TSynWgbkSyn& highlighter, const TWgbkEditorSettings& settings, bool hintsReady);
    TSynWgbkSyn* SampleHighlighter() const { return sampleSyn_; }
    QPlainTextEdit* Sample() const { return sample_; }
    TWgbkEditorSettings Settings() const;

    static QString SampleText();

private:
    void ChooseEditorFont();

    THlAttributesPanel* params_;
    QCheckBox* cbHint_;
    QPlainTextEdit* sample_;
    TSynWgbkSyn* sampleSyn_;
};

// The dialog for a formula editor; on "Применить" the editor's highlighter
// and settings take the new look and the program's settings keep it (section
// "WgbkHLSets", with the colour dialog's custom colours). True when applied.
bool EditEditorSettings(TSynWgbkSyn& highlighter, TWgbkEditorSettings& settings, bool hintsReady,
                        QWidget* parent = nullptr);
