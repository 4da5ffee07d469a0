#pragma once

#include "davoruz/records/gui/gridispac.h"

namespace davoruz {

// "Список пачек индивидуальных сведений для ПФР СЗВ-6-4": the packs of the
// later quarterly records with their payments and bases of the quarter and of
// the year and their month lines, written to the same files as the quarterly
// list's; "Утилиты" adds "Сверка пачек с РСВ", the people whose month lines
// differ from their tax cards.
class TGridISPac4 : public TGridISPac {
    Q_OBJECT

public:
    explicit TGridISPac4(QWidget* parent = nullptr);

    void Reconcile();

    void GetColumnDefs(QStringList& lines) override;

protected:
    bool RunGeneration(int& pack) override;
    void ShowPackProtocol(int quarter, int reg, int pack) override;
    std::unique_ptr<TGridIndSvedBase> CreatePackRecords() override;
    bool WritePackXml(const TPfrPackRow& row, const QDate& fillDate) override;
    bool ImportPack(int pack) override;
};

} // namespace davoruz
