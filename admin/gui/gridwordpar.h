#pragma once

#include "admin/admword.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <QAction>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

// An item of the "Word" menu: a registered template, its id as data.
class TWordMenuItem : public QAction {
    Q_OBJECT

public:
    TWordMenuItem(const QString& caption, int agrId, QObject* parent);
    int AgrId() const { return data().toInt(); }
};

// Fills the "Word" menu with the templates of the database, one item each
// (its former items removed); the menu shows only when there is one.
// choose runs with the item clicked.
void FillWordMenu(QMenu* menu, const QString& databaseName, const std::function<void(int, const QString&)>& choose);

// The editor of one query of a template: the parameter's own one or the
// common one. "Сохранить" stores the text (a blank text deletes the
// query); closing with unsaved changes asks "Сохранить изменения в
// скрипте?".
class TWordSqlEdit : public QDialog {
    Q_OBJECT

public:
    TWordSqlEdit(int agrId, int kind, const QString& parName, const TWordColumns& columns, QWidget* parent = nullptr);

    QPlainTextEdit* ESql() const { return eSql_; }
    QPushButton* BtnSave() const { return btnSave_; }
    // A text was stored while the editor was open.
    bool Saved() const { return saved_; }
    bool Save();

protected:
    void done(int result) override;

private:
    int agrId_;
    int kind_;
    QString parName_;
    TWordColumns columns_;
    QPlainTextEdit* eSql_;
    QPushButton* btnSave_;
    bool saved_ = false;
};

// "Параметр": the card of a template's parameter. The name is unique
// within the template for its kind and kind 0 ("Уже есть параметр с таким
// наименованием"); the function field is a list of the type's output
// functions, or the identifier for type 4. "SQL скрипт" edits the
// parameter's own query (types 1 and 3) or the template's common one.
class TFormWordPar : public TChildFormAvto {
    Q_OBJECT

public:
    // mode: add, change, copy, delete or view; old: the parameter as read
    // (for a new one, the values it starts with).
    TFormWordPar(int mode, const TWordParam& old, const TWordColumns& columns, QWidget* parent = nullptr);

    QLineEdit* EName() const { return eName_; }
    QLineEdit* EPath() const { return ePath_; }
    QLineEdit* EFName() const { return eFName_; }
    QLineEdit* EComm() const { return eComm_; }
    QComboBox* CbType() const { return cbType_; }
    QLabel* LFunction() const { return lFunction_; }
    QComboBox* CbFunction() const { return cbFunction_; }
    QSpinBox* EIdent() const { return eIdent_; }
    QSpinBox* EKind() const { return eKind_; }
    QLineEdit* EMainName() const { return eMainName_; }
    QPushButton* BtnSql() const { return btnSql_; }

    TWordParam Param() const;
    QString GetBaseCaption() const override;
    bool CanSave() override;
    void EditSql();

private:
    void LayoutFunction();
    // The name is another parameter's: the message, the focus; true then.
    bool IsDuplicate();

    TWordParam old_;
    TWordColumns columns_;
    QLineEdit* eName_;
    QLineEdit* ePath_;
    QLineEdit* eFName_;
    QLineEdit* eComm_;
    QComboBox* cbType_;
    QLabel* lFunction_;
    QComboBox* cbFunction_;
    QSpinBox* eIdent_;
    QSpinBox* eKind_;
    QLineEdit* eMainName_;
    QPushButton* btnSql_;
    int lastType_ = 0;
};

// "Параметры: <template>": the parameters of one template, with the tree
// of their groups on the left and "Скрипт", which puts the script that
// moves the template to another database into the SQL console.
class TGridWordPar : public TGridTools {
    Q_OBJECT

public:
    explicit TGridWordPar(QWidget* parent = nullptr);

    void SetTemplate(int agrId, const QString& name);
    int AgrId() const { return agrId_; }
    QTreeWidget* Tree() const { return tree_; }
    QAction* BtnGen() const { return btnGen_; }
    // The group chosen in the tree ("" for the root).
    QString SelectedPath() const;

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool DoAction(int code) override;
    void UpdateMenus() override;
    bool MakeScript();
    void RebuildTree(const QString& select = QString());

private:
    bool RunCard(int code);

    int agrId_ = 0;
    QString name_;
    TWordColumns columns_;
    QTreeWidget* tree_;
    QAction* btnGen_;
};
