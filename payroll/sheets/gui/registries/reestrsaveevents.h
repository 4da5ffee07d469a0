#pragma once

#include "libmain/forms/gridtools.h"

// "История сохранений реестров": the saves of registries to files, as the
// save log wrote them (date, text, user), filtered and sorted only.
class TReestrSaveEventsGrid : public TGridTools {
    Q_OBJECT

public:
    explicit TReestrSaveEventsGrid(QWidget* parent = nullptr);

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
};
