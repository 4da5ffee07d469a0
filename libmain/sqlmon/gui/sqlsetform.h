#pragma once

#include "libmain/comp/lwcolor.h"

#include <QDialog>

class IniFile;
class QCheckBox;
class QLabel;
class QListWidget;
class QSpinBox;
class THlAttributesPanel;
class TSqlEdit;
struct TSqlHighlighterAttribute;

// "Настройка редактора": the look of the SQL editors on a sample text. Every
// change shows on the sample at once; the caller takes the sample's look
// when the dialog is confirmed with "Применить".
class TSqlSetForm : public QDialog {
    Q_OBJECT
public:
    explicit TSqlSetForm(QWidget* parent = nullptr);

    // Takes the editor's look (attributes, table names, font, gutter, edge).
    void LoadFrom(const TSqlEdit& editor);
    TSqlEdit* Sample() const { return eSql_; }

    // The sample's text: a short script, then the table names.
    static QString SampleText(const QStringList& tableNames);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ChooseGutterColor();
    void ChooseEditorFont();
    void EditTableNames();
    void BuildSample();

    QSpinBox* eGutter_;
    QSpinBox* eEdge_;
    QLabel* sGuteColor_;
    THlAttributesPanel* params_;
    TSqlEdit* eSql_;
};

// "Настройка редактора ..." for an editor with the SQL highlighter (nothing
// for any other): on "Применить" the editor takes the new look and the
// program's settings keep it, with the colour dialog's custom colours.
void EditSqlEditorSettings(TSqlEdit* editor);

// The colour dialog's custom colours, kept in a section of their own (one
// "ColorA" ... key each; white ones are not written).
void LoadCustomColors(const IniFile& ini, const QString& section);
void SaveCustomColors(IniFile& ini, const QString& section);
