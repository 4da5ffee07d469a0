#pragma once

#include "admin/admsysobjects.h"
#include "libmain/filter/fltbits.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class TFltString;
class TLwDatabase;

// The type filter of the objects list: one item per kind of SysObjTypes,
// its condition Type IN (...) over the ticked codes.
class TFltType_ : public TFltBits {
public:
    explicit TFltType_(QObject* owner = nullptr);
    QString GetCondition() override;
    // Ticks exactly the kinds of the codes.
    void TickCodes(const QStringList& codes);
};

// "Объекты MS SQL": the objects of a database of the server (the filter's
// "База данных", the program's own database when it is empty) and the
// administrator's operations on them under "Утилиты": scripts, grants, the
// table view, thinning down to a demonstration database, emptying scripts,
// saving and loading a table, and the size of the current table.
class TGridSysObjects : public TGridTools {
    Q_OBJECT

public:
    explicit TGridSysObjects(QWidget* parent = nullptr);
    ~TGridSysObjects() override;

    TFltType_* TypeFilter() const { return fltType_; }
    TFltString* DatabaseFilter() const { return fltDatabase_; }
    QLineEdit* ERowLimit() const { return eRowLimit_; }
    QCheckBox* CbSpaceUsed() const { return cbSpaceUsed_; }
    QMenu* UtilMenu() const { return utilMenu_; }
    // The framework's name of the connection the list reads.
    QString ListDatabaseName() const;

    // The rows the operations take: the marked ones in mark order, else
    // the current one.
    QList<TSysObjRow> SelectedRows() const;
    TSysObjRow CurrentObject() const;

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool ExecuteOperation(int code) override;

    void ScriptClick();
    void ScriptSelClick();
    void GrantClick();
    void ShowTableClick();
    void SaveTableClick();
    void LoadTableClick();
    void ViewTableClick();
    void DemoClick();
    void TruncateClick();
    void InsertTableClick();
    void ColumnExpandClick();
    void UpdateSpaceUsed();

private:
    void UtilsAboutToShow();
    void SetQuoteStyle(int style);
    void ConnectListDatabase();

    TFltType_* fltType_;
    TFltString* fltDatabase_;
    QLineEdit* eRowLimit_;
    QCheckBox* cbSpaceUsed_;
    QMenu* utilMenu_;
    QList<QAction*> styleItems_;
    QAction* itemColsByName_ = nullptr;
    // A database of the server other than the program's own.
    std::unique_ptr<TLwDatabase> otherDb_;
};

// "Доступы к объектам SQL-сервера": the users and groups to mark, the
// privileges to tick; "Добавить" grants, "Удалить" revokes.
class TFormPermiss : public TChildFormAvto {
    Q_OBJECT

public:
    TFormPermiss(const QStringList& roleItems, QWidget* parent = nullptr);

    QListWidget* LbUsers() const { return lbUsers_; }
    QCheckBox* Box(const QString& name) const;
    QPushButton* BtnRevoke() const { return btnRevoke_; }
    bool Revoke() const { return revoke_; }
    TGrantBoxes Boxes() const;
    QStringList MarkedRoles() const;

    QString GetBaseCaption() const override;
    QString GetModeCaption() const override;
    QString GetOkCaption() const override;
    bool CanSave() override;

private:
    QListWidget* lbUsers_;
    QList<QCheckBox*> boxes_;
    QPushButton* btnRevoke_;
    bool revoke_ = false;
};

// The settings of the fill scripts, kept for the program's run.
struct TFillScriptSettings {
    bool Truncate = false;
    bool Identity = false;
    bool Blob = false;
    int Decimals = 4;
    bool Common = true;
    bool ToFile = false;
    QString Folder;
};
TFillScriptSettings& FillScriptSettings();

// "Настройки заполнения таблиц": the identifier style and the settings of
// the fill scripts; the folder is chosen through the folder choice.
class TFormCfgInsTbl : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormCfgInsTbl(QWidget* parent = nullptr);

    QComboBox* EStyle() const { return eStyle_; }
    QCheckBox* Box(const QString& caption) const;
    QLineEdit* EDecimals() const { return eDecimals_; }
    QLineEdit* EFolder() const { return eFolder_; }

    QString GetBaseCaption() const override;
    QString GetModeCaption() const override;
    bool CanSave() override;

private:
    QComboBox* eStyle_;
    QList<QCheckBox*> boxes_;
    QLineEdit* eDecimals_;
    QLineEdit* eFolder_;
};

// The rows of one table or view, at most the limit of them when it is above 0.
class TGridShowTable_ : public TGridTools {
    Q_OBJECT

public:
    TGridShowTable_(const QString& databaseName, const QString& table, int limit, QWidget* parent = nullptr);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void AfterFirstOpen() override;

private:
    QString table_;
    int limit_;
};
