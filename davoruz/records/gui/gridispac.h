#pragma once

#include "davoruz/records/gui/gridpacklist.h"
#include "davoruz/records/indsvedpacks.h"
#include "davoruz/xml/pfrpackxml.h"

#include <functional>
#include <memory>

class QComboBox;
class QMenu;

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
// The button "Сохранить XML", second on the list's bar; tagged with the
// list's operation group unless told otherwise.
QAction* AddSaveXmlButton(TGridTools* list, const std::function<void()>& run, bool tagged = true);

// "Список пачек индивидуальных сведений для ПФР": the packs of the quarterly
// records of a year, quarter and branch, computed from the records each time
// the list opens. Adding generates records (and shows the new pack's
// protocol); changing opens the pack's records; "Сохранить" writes the
// text files 04.00 of the packs shown, "Сохранить XML" the current pack's
// file 07.00; "Утилиты" renumbers the packs, imports a pack from such a
// file and lists the people recorded twice. The other forms' pack lists
// derive from it and say their differences through the hooks below.
class TGridISPac : public TGridPackList {
    Q_OBJECT

public:
    explicit TGridISPac(QWidget* parent = nullptr);

    QComboBox* EKvart() const { return PeriodEdit(); }
    // -1 when none is chosen, else from 0.
    int Kvart() const { return PeriodIndex(); }

    void Generate() override;
    void OpenPack() override;
    void ShowProtocolClick();
    void SaveXmlClick();
    void SaveToFileClick();
    // "Импорт пачек": asks the pack, reads the file into it, reopens.
    void ImportClick();

    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

protected:
    // The list of another form's packs: the form says the tables its
    // records live in and the files it is written in (the yearly statements
    // have no quarter, no text file and no import).
    TGridISPac(QWidget* parent, const char* name, const QString& caption, TPfrPackForm form);
    // What differs between the forms: the query of the list's rows and of
    // its people recorded twice, the generation dialog (true when it ran,
    // pack the last one made or -1), the pack's protocol (quarter from 1),
    // the records list a pack opens, the 07.00 file of the current row and
    // the import of such a file into a pack (true when no record failed).
    QStringList PacksSql() const override;
    QStringList DuplicatesSql() const override;
    void RenumberPacks(int start, int step) override;
    virtual bool RunGeneration(int& pack);
    virtual void ShowPackProtocol(int quarter, int reg, int pack);
    virtual std::unique_ptr<TGridIndSvedBase> CreatePackRecords();
    virtual bool WritePackXml(const TPfrPackRow& row, const QDate& fillDate);
    virtual bool ImportPack(int pack);

    TPfrPackForm form_;
    TIndSvedPackTables tables_;
    QMenu* utils_ = nullptr;

private:
    bool ByQuarter() const { return form_ != TPfrPackForm::Yearly; }
    // The list's condition on the records "s" of a form with quarters.
    QString QuarterlyWhere() const;
    // Positions the list on the pack a generation wrote; false (said) when
    // it wrote none.
    bool ShowGeneratedPack(int pack);
};

} // namespace davoruz
