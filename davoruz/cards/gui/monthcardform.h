#pragma once

#include "davoruz/core/gui/inccardform.h"

class QComboBox;
class QGridLayout;
class QVBoxLayout;
class TCustomIncLst;
class TFldEdit;

// A tax card whose pages show its month list. It makes the choices that
// the card places in its header: the data source cbSrcId ("Данные из
// вагебука", "Данные введенные вручную", "Суммарные данные": the month
// list's SourceMode 0, 1, 2) and the branch EReg ("RUZ": the branches the
// user may see, the list's RegFilter, 0 for all). Another choice goes into
// the month list and the card's pages show the list again. The month list
// is the card's own; the card hands it over at the end of its constructor
// (BindMonthList) and has it read the card's record (LoadMonthList). The
// card makes the choices where they stand in its order of controls.
class TMonthCardForm : public TIncCardForm {
    Q_OBJECT

public:
    QComboBox* CbSrcId() const { return cbSrcId_; }
    QComboBox* EReg() const { return eReg_; }

protected:
    // The card named name, with its caption and size; the body's layout is
    // a column (BodyLayout). The card locks its record while it edits it.
    TMonthCardForm(QWidget* parent, const char* name, const QString& caption, int width, int height);

    QVBoxLayout* BodyLayout() const { return body_; }
    // cbSrcId and EReg, made once each before BindMonthList.
    QComboBox* MakeSourceChoice();
    QComboBox* MakeBranchChoice();
    // The month list starts on source, every branch, the user's branch.
    void BindMonthList(TCustomIncLst& list, int source);
    // The month list reads the card of the record: up to the current income
    // month in the current income year, all twelve months otherwise.
    void LoadMonthList();
    // Of the record the card shows; 0 without one.
    int CardKey() const;
    int Year() const;

    // Before a new source or branch goes into the month list: the pages
    // give the list what was typed into them.
    virtual void KeepMonthPages() {}
    // After: the pages show the list anew.
    virtual void ShowMonthPages() = 0;

    // An editor of the record's field, named name.
    static TFldEdit* FieldEdit(QWidget* parent, const char* name, const char* field);
    // The caption (the editor's buddy) and the editor side by side in a row
    // of the grid.
    static void AddRow(QGridLayout* grid, int row, int column, const QString& caption, QWidget* editor);

private:
    void SourceChanged(int index);
    void RegChanged(int index);

    QVBoxLayout* body_;
    QComboBox* cbSrcId_ = nullptr;
    QComboBox* eReg_ = nullptr;
    TCustomIncLst* list_ = nullptr;
};
