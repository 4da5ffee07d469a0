#pragma once

#include "libmain/refs/gui/gridspr.h"
#include "payroll/core/zpnutypes.h"

#include <QList>

#include <memory>

#include <vector>

class QAction;
class QToolBar;
class QToolButton;
class TFltBits;
class TFltLook;
class TFltSelectValue;
class TFltString;
class TDefNUStyleData;
class TNUStyleData;

// "Список кодов Н/У": the codes book's list with a toggle per code type,
// and a filter by flags, by the codes that trigger a code in the
// calculation order and by fragments of its formulas. Opened for a choice,
// only the types the book offers may be toggled.
class TNUGrid : public TGridSpr {
    Q_OBJECT

public:
    explicit TNUGrid(QWidget* parent = nullptr);
    ~TNUGrid() override;

    TNuTypeSet ShownTypes() const { return shownTypes_; }
    // The toggles of the types, on a bar of their own ("Н", "У" …).
    QToolBar* TypeBar() const { return typeBar_; }
    QAction* TypeToggle(int nuType) const { return toggles_.at(nuType - 1); }
    TFltBits* FlagsField() const { return fltFlags_; }
    TFltString* TriggerField() const { return fltTrigger_; }
    TFltString* FragmentField() const { return fltFragment_; }
    // "Формат задания": the task parameters 1..3 ("Параметр №1" ...).
    TFltLook* FormatField() const { return fltFormat_; }
    TFltSelectValue* ParamField(int parNum) const { return fltParams_[parNum]; }

    // The rights the window follows; taken from the user's payroll rights.
    bool RightCalcSettings = false;
    bool RightLists = false;
    // "Тв": the inclusion table of the current code.
    QAction* BtnInSLst() const { return btnInSLst_; }
    void ShowInclusion();
    // "№": the calculation order on the current code.
    QAction* BtnRange() const { return btnRange_; }
    void ShowRange();
    // "Утилиты" / "Сохранить формулы по выделенным...": the formulas of the
    // marked codes (the current one when none is marked) as a script.
    QAction* SaveFormulasItem() const { return saveFormulas_; }
    void SaveFormulas();
    std::vector<int> SelectedCodes();
    // The rows' look: "Внешний вид по умолчанию" in the menu and "Изменить
    // внешний вид кода" in the context menu.
    TNUStyleData& Styles() const { return *styles_; }
    QAction* DefaultStyleItem() const { return defaultStyle_; }
    QAction* CodeStyleItem() const { return codeStyle_; }
    void EditDefaultStyle();
    void EditCodeStyle();

    // The add item of a type (1..5).
    QAction* AddItem(int nuType) const { return addItems_.at(nuType - 1); }

    bool CheckCanOpen() override;
    // Besides the list's own fields: "Название", "Код" and "Удаленные", the
    // last switched on so that the list first shows the codes in use.
    void CheckEmptyFilter() override;
    void DoBeforeOperation(int& code) override;
    void InitCardForm(int code, QDialog* card) override;
    void UpdateMenus() override;
    QString GetSelectSql() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;

private:
    // "Добавить" and the type's item: a card of a new code of the type.
    void AddOfType(int type);
    void TypeToggled(int nuType, bool on);
    // The parameters' choices, from the task-parameter catalogue as it is now.
    void FillParamChoices();
    // The filter's conditions that the fields do not write themselves;
    // false when the triggering codes are no comma list.
    bool OwnConditions(QString& where, QString& message) const;

    TNuTypeSet shownTypes_ = AllNuTypes;
    QToolBar* typeBar_;
    QList<QAction*> toggles_;
    QList<QAction*> addItems_;
    QToolButton* btnAdd_;
    QAction* btnInSLst_;
    QAction* btnRange_;
    QAction* saveFormulas_;
    QAction* defaultStyle_;
    QAction* codeStyle_;
    std::unique_ptr<TDefNUStyleData> defaultStyles_;
    std::unique_ptr<TNUStyleData> styles_;
    int addType_ = NuType::Accrual;
    // The type of the add the type's item runs; 0 outside it.
    int pendingType_ = 0;
    TFltBits* fltFlags_;
    TFltString* fltTrigger_;
    TFltString* fltFragment_;
    TFltLook* fltFormat_;
    TFltSelectValue* fltParams_[3];
};
