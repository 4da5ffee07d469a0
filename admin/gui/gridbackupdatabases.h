#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class QLineEdit;

// "Базы данных": the databases of the server. An administrator creates
// ("Добавить"), drops ("Удалить"), sees the size of ("Просмотр"), backs up
// ("Сохранить") and restores ("Восстановить") the current one; anyone else
// only views. The server's own databases (postgres, template0, template1)
// stand in grey below the organisation's and are neither dropped, backed up
// nor restored: their buttons go grey.
class TGridDatabases : public TGridTools {
    Q_OBJECT

public:
    explicit TGridDatabases(QWidget* parent = nullptr);

    QAction* BtnSave() const { return btnSave_; }
    QAction* BtnLoad() const { return btnLoad_; }
    // The name on the current row; empty without rows.
    QString CurrentName() const;

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool ExecuteOperation(int code) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void UpdateActions(bool enabled) override;

private:
    QString NameAt(int row) const;

    bool admin_;
    QAction* btnSave_ = nullptr;
    QAction* btnLoad_ = nullptr;
};

// "Создание базы данных": the name of a new, empty database; the programs
// lay out their tables in it at their first start.
class TFormDbAdd : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDbAdd(QWidget* parent = nullptr);

    QLineEdit* EName() const { return eName_; }
    QString GetBaseCaption() const override;
    // A dialog, not a record: no mode in its caption.
    QString GetModeCaption() const override;
    QString GetOkCaption() const override;
    bool CanSave() override;

private:
    QLineEdit* eName_;
};
