#pragma once

#include "davoruz/xml/pfrpackxml.h"
#include "libmain/forms/gridtools.h"

#include <functional>

class QComboBox;
class QLabel;
class QSpinBox;
struct TIndSvedPackTables;

namespace davoruz {

class TGridIndSvedBase;

// Sets the record list's filters to the pack's records: its number, the
// year, the branch (the chosen one, else the row's; none: the branch filter
// off) and the row's pack type.
void PresetPackFilters(TGridIndSvedBase& list, int pack, int year, int reg, int rowReg, int rowType);

// The current row of a pack list as the file writers take it.
TPfrPackRow CurrentPackRow(const TLwDataSet* rows);
// "Сохранить XML" of a pack list on its current row: only initial packs are
// written ("Только ИСХОДНЫЕ!"), the fill date is asked, then the writer runs
// and its result is told ("Экспорт произведен" or "Ошибка экспорта").
void SavePackRowXml(TGridTools* list, const std::function<bool(const TPfrPackRow&, const QDate&)>& writer);
// "Сохранить" of a pack list: the text files 04.00 of every pack the list
// shows (its rows and the condition of its records), after the parameters
// are checked and the fill date asked; the current form's lists then say
// that its payments statement is not made yet ("Пока нет").
void SavePackListText(TGridTools* list, TPfrPackForm form, int year, const QString& where);
// The enterprise parameters of the current branch and the caption the files
// name the program by.
const TSqlTStrings& PackListPars();
QString PackListCaption(const QWidget* list);
// The button "Сохранить XML", second on the list's bar.
QAction* AddSaveXmlButton(TGridTools* list, const std::function<void()>& run);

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

    virtual void Generate();
    virtual void OpenPack();
    virtual void ShowProtocolClick();
    // Shows the people recorded twice; true when there are none.
    bool CheckDuplicates();
    void Renumber();
    virtual void SaveXmlClick();
    void SaveToFileClick();
    // "Импорт пачек": asks the pack, reads the file into it, reopens.
    void ImportClick();

    bool Operation(int code) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

protected:
    // The records of the list's form and the query of its people recorded
    // twice.
    virtual TIndSvedPackTables PackTables() const;
    virtual QStringList DuplicatesSql() const;
    // A user outside the head branches sees his own branch only: the
    // lookup shows it.
    void PickOwnBranch();
    // The regional head's user must choose the branch to generate for
    // ("Выберите филиал").
    bool BranchChosenForGeneration();
    // Positions the list on the pack a generation wrote; false (said) when
    // it wrote none.
    bool ShowGeneratedPack(int pack);
    int CurrentInt(const char* field) const;

    QLabel* kvartLabel_ = nullptr;

private:
    void YearEditChange();
    void EKvartChange();
    void ERegChange();
    void ReopenIfShown();

protected:
    int year_ = 0;
    int kvart_ = -1;
    int reg_ = 0;
    QSpinBox* yearEdit_;
    QComboBox* eKvart_;
    QComboBox* eReg_;
};

} // namespace davoruz
