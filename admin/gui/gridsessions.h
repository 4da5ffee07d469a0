#pragma once

#include "libmain/forms/gridtools.h"

// "Запущенные программы": the programs of the suite that run now, as their
// sessions registered (every live registration).
class TGridRunPrograms : public TGridTools {
    Q_OBJECT

public:
    explicit TGridRunPrograms(QWidget* parent = nullptr);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
};

// "Соединения с сервером": every client connection of the server. Its
// delete ends the connection (administrators only; the server refuses the
// others).
class TProcessListGrid : public TGridTools {
    Q_OBJECT

public:
    explicit TProcessListGrid(QWidget* parent = nullptr);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool ExecuteOperation(int code) override;
};
