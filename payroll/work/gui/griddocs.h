#pragma once

#include "libmain/forms/gridtools.h"

class TFltCou;
class TFltIntSimple;
class TFltString;

// "Приказы": the orders or input documents of one kind, listed, added,
// changed and deleted. Orders take the number the clerk types; input
// documents are numbered by the program when they are saved. A row of
// another place or of a branch the user may not change is only viewed.
class TGridDocs : public TGridTools {
    Q_OBJECT

public:
    explicit TGridDocs(QWidget* parent = nullptr);

    int Kind() const { return kind_; }
    void SetKind(int kind);
    // The input template of the listed documents (documents by template only).
    int ItemCode = 0;
    // The employee list's filter (a condition on "Emp") that limits the
    // employees of the documents by template opened from it.
    QString HostWhere;
    // Set only while "Пошаговый ввод" adds an order.
    bool StepByStep() const { return stepByStep_; }
    QAction* BtnStep() const { return btnStep_; }
    // A caller may preset the number and switch the field on.
    TFltString* FltRegNum = nullptr;

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    void BeforeOperation(int& code, QVariant& key) override;
    void ApplyRights() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;

private:
    void AddFilterFields();
    void UpdateStepButton();
    void RunStepByStep();
    bool CurrentRowChangeable() const;
    // Shows the refusal and stops the operation; false when there was none.
    bool Refuse(const QString& message, int& code);

    int kind_ = -1;
    bool stepByStep_ = false;
    QAction* btnStep_ = nullptr;
    TFltCou* fltCou_ = nullptr;
    TFltIntSimple* fltPlace_ = nullptr;
};

// Opens the list of the kind as a free window of the main window, or brings
// the one already open to the front.
void ShowDocList(QWidget* mainForm, int kind);
// Hooks the order lists into the main window's "Приказы" menu.
void RegisterDocCommands();
