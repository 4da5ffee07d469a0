#pragma once

#include "libmain/comp/lwcolor.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QSpinBox;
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
    TSqlHighlighterAttribute* Selected() const;
    void ShowSelected();
    void ApplyStyle();
    void ChooseAttributeColor(bool foreground);
    void ChooseGutterColor();
    void ChooseEditorFont();
    void EditTableNames();
    void BuildSample();
    static void Paint(QLabel* shape, const QColor& color);

    QSpinBox* eGutter_;
    QSpinBox* eEdge_;
    QLabel* sGuteColor_;
    QListWidget* eParams_;
    QLabel* sForeColor_;
    QLabel* sBackColor_;
    QCheckBox* cbBold_;
    QCheckBox* cbItalic_;
    QCheckBox* cbUnder_;
    QCheckBox* cbStrike_;
    TSqlEdit* eSql_;
    QColor fore_;
    QColor back_;
};

// "Настройка редактора ..." for an editor with the SQL highlighter (nothing
// for any other): on "Применить" the editor takes the new look and the
// program's settings keep it, with the colour dialog's custom colours.
void EditSqlEditorSettings(TSqlEdit* editor);
