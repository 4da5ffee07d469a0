#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

class QAction;
class QLabel;
class QTreeWidget;

// "Компоненты комплекса" (book 100): the modules at the top of the tree,
// their installations inside. On a module the extra button "Скрипт" puts
// the module's workstation script into the SQL console; on an installation
// it reads "Настройка" and stays disabled (no section of this program keeps
// settings of its own for an installation).
class TGridCmp : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridCmp(QWidget* parent = nullptr);

    QAction* BtnExtSet() const { return btnExtSet_; }

    void UpdateCaption() override;
    void UpdateMenus() override;
    // "Скрипт" on a module; false when no script was made.
    bool MakeScript();

private:
    QAction* btnExtSet_;
};

// A reference card with the panel "Доступ пользователей": the users of the
// system, each checked when it belongs to the entry (UsrSet rows of the
// book's number). The entry and its users are written in one transaction;
// a deleted entry loses its users.
class TFormDostSpr : public TFormRef {
    Q_OBJECT

public:
    explicit TFormDostSpr(QWidget* parent = nullptr);

    QTreeWidget* LView() const { return lView_; }
    QLabel* LUsers() const { return lUsers_; }
    // The panel is in use for the current entry.
    bool UsersUsed() const { return usersUsed_; }

    void SetRef(TCustomRef* book) override;
    QString GetSettingsSubType() const override;
    bool ApplyRec(int state, TTableRec* rec) override;

protected:
    void SetUsersUsed(bool on);

private:
    void LoadUsers();

    QLabel* lUsers_;
    QTreeWidget* lView_;
    bool usersUsed_ = false;
};

// The card of a module or installation: a module (top of the tree) gets the
// group mark and no users panel, an installation the blank mark and the
// panel. The name is unique within its module ("Дублирование поля …").
class TFormCmp : public TFormDostSpr {
    Q_OBJECT

public:
    explicit TFormCmp(QWidget* parent = nullptr);

    QString GetBaseCaption() const override;
    void SetRef(TCustomRef* book) override;
    void SetupGroupControls() override;
};

// "Разделы настройки комплекса" (book 99): the sections at the top of the
// tree, their values inside, with the column "Описание".
class TGridDefIni : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridDefIni(QWidget* parent = nullptr);

    void BeforeOperation(int& code, QVariant& key) override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetSelectSql() override;
    void GetOrderItems(QStringList& items) override;
    TCardClass GetCardClass(int code) const override;
};

// "Настройка": the card of a section: the name ("Секция"), the title and
// the description, both required.
class TFormAWPSect : public TFormRef {
    Q_OBJECT

public:
    explicit TFormAWPSect(QWidget* parent = nullptr);

    TRefFieldEdit* EDescr() const { return eDescr_; }

    void SetupControls() override;
    void SetupGroupControls() override;

protected:
    QWidget* AddField(const QString& label, TRefFieldEdit* editor, const char* objectName);

private:
    TRefFieldEdit* eDescr_;
};

// The card of a value: "Константа" for the name, and "Значение по
// умолчанию".
class TFormAWPDef : public TFormAWPSect {
    Q_OBJECT

public:
    explicit TFormAWPDef(QWidget* parent = nullptr);

    TRefFieldEdit* EDefVal() const { return eDefVal_; }

    void SetupControls() override;

private:
    TRefFieldEdit* eDefVal_;
};

// Makes the lists and cards of books 99 and 100 known by name.
void RegisterAdmWorkstationWindows();
