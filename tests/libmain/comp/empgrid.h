#pragma once

#include "libmain/data/datasource.h"
#include "tests/libmain/db/twoconnections.h"

#include <QApplication>

#include <memory>

// A grid of the data grid family over the rows of table emp (id, name,
// summa; five rows ordered by id) of session A, shown and focused.
template <class Grid>
class EmpGrid : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        admin.Exec(QStringLiteral("CREATE TABLE emp (id integer PRIMARY KEY, name varchar(30), summa numeric(19,4))"));
        admin.Exec(QStringLiteral("INSERT INTO emp VALUES (1, 'Андреев', 10), (2, 'Борисов', 20), "
                                  "(3, 'Васильев', 30), (4, 'Волков', 40), (5, 'Григорьев', 50)"));
        qa->SetSqlText(QStringLiteral("SELECT id, name, summa FROM emp ORDER BY id"));
        RunQuery(qa.get(), true);
        source = std::make_unique<TLwDataSource>(qa.get());
        grid = std::make_unique<Grid>();
        grid->resize(500, 300);
        grid->SetDataSource(source.get());
        grid->show();
        grid->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        grid.reset();
        source.reset();
        TwoConnections::TearDown();
    }

    std::unique_ptr<TLwDataSource> source;
    std::unique_ptr<Grid> grid;
};
