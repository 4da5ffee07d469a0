#pragma once

#include "davoruz/records/gui/gridispac.h"

namespace davoruz {

// "Список пачек индивидуальных сведений СЗФ-6-3": the packs of the yearly
// statements of a year and branch. As the quarterly list, without a
// quarter, a text file, an import or a protocol of its own.
class TGridISPac3 : public TGridISPac {
    Q_OBJECT

public:
    explicit TGridISPac3(QWidget* parent = nullptr);

    void Generate() override;
    void OpenPack() override;
    void ShowProtocolClick() override;
    void SaveXmlClick() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;

protected:
    TIndSvedPackTables PackTables() const override;
    QStringList DuplicatesSql() const override;
};

} // namespace davoruz
