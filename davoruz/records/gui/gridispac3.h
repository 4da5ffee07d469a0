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

    void GetColumnDefs(QStringList& lines) override;

protected:
    QStringList PacksSql() const override;
    QStringList DuplicatesSql() const override;
    bool RunGeneration(int& pack) override;
    void ShowPackProtocol(int quarter, int reg, int pack) override;
    std::unique_ptr<TGridIndSvedBase> CreatePackRecords() override;
    bool WritePackXml(const TPfrPackRow& row, const QDate& fillDate) override;
};

} // namespace davoruz
