#pragma once

#include "davoruz/records/indsvedpacks.h"
#include "libmain/forms/gridtools.h"

#include <memory>

class QComboBox;
class QMenu;
class QSpinBox;

namespace davoruz {

class TGridIndSvedBase;

// "Список пачек индивидуальных сведений для ПФР": the packs of the quarterly
// records of a year, quarter and branch, computed from the records each time
// the list opens. Adding generates records (and shows the new pack's
// protocol); changing opens the pack's records; "Утилиты" renumbers the
// packs and lists the people recorded twice.
class TGridISPac : public TGridTools {
    Q_OBJECT

public:
    explicit TGridISPac(QWidget* parent = nullptr);

    QSpinBox* YearEdit() const { return yearEdit_; }
    QComboBox* EKvart() const { return eKvart_; }
    QComboBox* EReg() const { return eReg_; }
    int Year() const { return year_; }
    // -1 when none is chosen, else from 0.
    int Kvart() const { return kvart_; }
    // 0 when none is chosen.
    int Reg() const { return reg_; }

    void Generate();
    void OpenPack();
    void ShowProtocolClick();
    // Shows the people recorded twice; true when there are none.
    bool CheckDuplicates();
    void Renumber();

    bool Operation(int code) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

protected:
    // The list of another form's packs.
    TGridISPac(QWidget* parent, const char* name, const QString& caption, const TIndSvedPackTables& tables);
    // What differs between the forms: the generation dialog (true when it
    // ran, pack the last one made or -1), the pack's protocol (quarter from
    // 1) and the records list a pack opens.
    virtual bool RunGeneration(int& pack);
    virtual void ShowPackProtocol(int quarter, int reg, int pack);
    virtual std::unique_ptr<TGridIndSvedBase> CreatePackRecords();
    int CurrentInt(const char* field) const;

    TIndSvedPackTables tables_;
    QMenu* utils_ = nullptr;

private:
    void YearEditChange();
    void EKvartChange();
    void ERegChange();
    void ReopenIfShown();

    int year_ = 0;
    int kvart_ = -1;
    int reg_ = 0;
    QSpinBox* yearEdit_;
    QComboBox* eKvart_;
    QComboBox* eReg_;
};

} // namespace davoruz
