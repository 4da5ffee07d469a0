#include "davoruz/records/gui/gridispacm.h"

#include "davoruz/core/gui/formgetrenum.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/records/gui/formfltmakeism.h"
#include "davoruz/records/gui/formpfrcfg.h"
#include "davoruz/records/gui/gridindsved.h"
#include "davoruz/records/gui/gridindsvedm.h"
#include "davoruz/records/pfrsettings.h"
#include "davoruz/records/svedmgen.h"
#include "davoruz/records/svedmpacks.h"
#include "davoruz/xml/szvmxml.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/forms/formdate.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/util/dates.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QToolBar>

namespace davoruz {

namespace {

// Months are chosen from 2010 on.
constexpr int kSvedMFirstMonthYear = 2010;

bool SvedMUserIsHead()
{
    return CurCou() == GetHeadCouCode();
}

QAction* AddSvedMPacksItem(TGridTools* list, QMenu* menu, const char* name, const QString& caption,
                           const std::function<void()>& run)
{
    QAction* item = menu ? menu->addAction(caption) : list->MenuBar()->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    QObject::connect(item, &QAction::triggered, list, run);
    return item;
}

} // namespace

TGridISPacM::TGridISPacM(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridISPacM"));
    SetBaseCaption(QStringLiteral("Список пачек индивидуальных сведений для ПФР СЗВ-M"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("PackNum"));
    const TActionSet ops = ActionSetOf({kOpAdd, kOpChange, kOpFilter});
    SetOperations(ops);
    TActionSet rights = ops;
    rights.set(kOpView);
    SetRights(rights);
    year_ = IncMainParams().Year > 0 ? IncMainParams().Year : Today().ToQDate().year();

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelTop"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(QStringLiteral("За"), panel));
    yearEdit_ = new QSpinBox(panel);
    yearEdit_->setObjectName(QStringLiteral("YearEdit"));
    yearEdit_->setRange(1990, 2100);
    yearEdit_->setValue(year_);
    row->addWidget(yearEdit_);
    row->addWidget(new QLabel(QStringLiteral("год"), panel));
    row->addWidget(new QLabel(QStringLiteral("Месяц"), panel));
    eMonth_ = new QComboBox(panel);
    eMonth_->setObjectName(QStringLiteral("EMonth"));
    eMonth_->addItems({QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март"),
                       QStringLiteral("апрель"), QStringLiteral("май"), QStringLiteral("июнь"), QStringLiteral("июль"),
                       QStringLiteral("август"), QStringLiteral("сентябрь"), QStringLiteral("октябрь"),
                       QStringLiteral("ноябрь"), QStringLiteral("декабрь")});
    eMonth_->setCurrentIndex(-1);
    eMonth_->setMinimumWidth(110);
    eMonth_->setEnabled(year_ >= kSvedMFirstMonthYear);
    row->addWidget(eMonth_);
    auto* lReg = new QLabel(QStringLiteral("RUZ"), panel);
    lReg->setObjectName(QStringLiteral("LReg"));
    row->addWidget(lReg);
    eReg_ = new QComboBox(panel);
    eReg_->setObjectName(QStringLiteral("EReg"));
    eReg_->setMinimumWidth(200);
    for (const QString& line : CouLookupItems(0, 1, false, true, SvedMUserIsHead())) {
        const qsizetype semicolon = line.lastIndexOf(u';');
        eReg_->addItem(line.left(semicolon), line.mid(semicolon + 1).toInt());
    }
    if (eReg_->findData(0) < 0)
        eReg_->insertItem(0, QString(), 0);
    eReg_->setCurrentIndex(eReg_->findData(0));
    eReg_->setEnabled(SvedMUserIsHead());
    row->addWidget(eReg_);
    row->addStretch();
    if (auto* box = qobject_cast<QBoxLayout*>(PanelGrid()->layout()))
        box->insertWidget(0, panel);
    resize(820, 420);
    connect(yearEdit_, &QSpinBox::valueChanged, this, &TGridISPacM::YearEditChange);
    connect(eMonth_, &QComboBox::currentIndexChanged, this, &TGridISPacM::EMonthChange);
    connect(eReg_, &QComboBox::currentIndexChanged, this, &TGridISPacM::ERegChange);

    saveXml_ = new QAction(QStringLiteral("Сохранить XML"), this);
    saveXml_->setObjectName(QStringLiteral("BtnSaveXml"));
    saveXml_->setToolTip(QStringLiteral("Сохранить в файл XML"));
    DMBmp().SetItemImage(saveXml_, 49);
    connect(saveXml_, &QAction::triggered, this, &TGridISPacM::ExportPack);
    const QList<QAction*> bar = ButtonBar()->actions();
    ButtonBar()->insertAction(bar.value(1), saveXml_);

    AddSvedMPacksItem(this, nullptr, "nPrfCfg", QStringLiteral("Настройка экспорта для ПФР"),
                      [this] { ShowPfrCfg(this); });
    QMenu* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils->setObjectName(QStringLiteral("nUtils"));
    AddSvedMPacksItem(this, utils, "nChangeNum", QStringLiteral("Перенумерация пачек"), [this] { Renumber(); });
    AddSvedMPacksItem(this, utils, "TBItem2", QStringLiteral("Дублирующиеся записи"), [this] { CheckDuplicates(); });
    QMenu* print = findChild<QMenu*>(QStringLiteral("nPrintsMenu"));
    if (!print)
        print = MenuBar()->addMenu(QStringLiteral("Печать"));
    // Kept where the clerks know it; there is no protocol of these packs.
    AddSvedMPacksItem(this, print, "TBItem3", QStringLiteral("Протокол"), [] {});
}

void TGridISPacM::ReopenIfShown()
{
    if (isVisible())
        Reopen();
}

void TGridISPacM::YearEditChange()
{
    const int year = yearEdit_->value();
    if (year == year_)
        return;
    year_ = year;
    const bool months = year_ >= kSvedMFirstMonthYear;
    eMonth_->setEnabled(months);
    if (!months) {
        const QSignalBlocker block(eMonth_);
        eMonth_->setCurrentIndex(-1);
        month_ = -1;
    }
    ReopenIfShown();
}

void TGridISPacM::EMonthChange()
{
    const int index = eMonth_->currentIndex();
    const int month = index >= 0 ? index + 1 : -1;
    if (month == month_)
        return;
    month_ = month;
    ReopenIfShown();
}

void TGridISPacM::ERegChange()
{
    bool ok = false;
    const int reg = eReg_->currentData().toInt(&ok);
    if ((ok ? reg : 0) == reg_)
        return;
    reg_ = ok ? reg : 0;
    ReopenIfShown();
}

void TGridISPacM::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // A user outside the head branches sees his own branch's packs only.
    if (reg_ == 0 && !SvedMUserIsHead() && CurCou() != 0) {
        const int own = eReg_->findData(CurCou());
        if (own >= 0) {
            const QSignalBlocker block(eReg_);
            eReg_->setCurrentIndex(own);
        }
    }
    qSelect()->SetSql(SvedMPacksSql(SvedMPackWhere(year_, month_, reg_, CurCou(), SvedMUserIsHead())));
}

void TGridISPacM::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("№ Пачки;PackNum;9"), QStringLiteral("Месяц;iMonth;6"),
                        QStringLiteral("Тип пачки;PackType;10"), QStringLiteral("Количество;Amount;11"),
                        QStringLiteral("RUZ;RegName;15")};
}

void TGridISPacM::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    SetPackFieldFormats(dataSet, SzvmPackTypeNames());
}

int TGridISPacM::CurrentInt(const char* field) const
{
    const TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return 0;
    return rows->FieldValue(QString::fromLatin1(field)).toInt();
}

bool TGridISPacM::Operation(int code)
{
    if (code == kOpAdd) {
        Generate();
        return true;
    }
    if (code == kOpChange) {
        OpenPack();
        return true;
    }
    return TGridTools::Operation(code);
}

void TGridISPacM::Generate()
{
    if (reg_ == 0 && CurCou() == kRegionHeadCou) {
        ShowMessage(QStringLiteral("Выберите филиал"));
        return;
    }
    if (month_ < 1 || month_ > 12) {
        ShowMessage(QStringLiteral("Выберите месяц"));
        return;
    }
    if (!Confirm(QStringLiteral("Перед формированием пачки обязательно сделать\r\n Импорт данных из "
                                "Вагебук!Продолжить?")))
        return;
    int pack = -1;
    if (!MakeIndSvedMDialog(pack, year_, reg_, month_, this))
        return;
    if (pack < 0) {
        ShowMessage(QStringLiteral("Отсутствуют карточки в выбранном периоде."));
        return;
    }
    SetKeyValue(pack);
    Reopen();
}

void TGridISPacM::OpenPack()
{
    const TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return;
    const int pack = CurrentInt("PackNum");
    const int rowReg = CurrentInt("Reg");
    const int rowType = CurrentInt("PackType");
    const int rowMonth = CurrentInt("iMonth");
    TGridIndSvedM list(this);
    list.FltPackNum()->SetBoundValue(0, pack);
    list.FltPackNum()->SetIsOn(true);
    list.FltYear()->SetBoundValue(0, yearEdit_->value());
    list.FltYear()->SetIsOn(true);
    TDBFlt* filter = list.GetFilter();
    if (auto* cou =
            dynamic_cast<TFltCou*>(filter->FindFieldByName(QStringLiteral("FltCou"), QStringLiteral("TFltCou")))) {
        if (reg_ > 0 || rowReg > 0) {
            for (int i = 0; i < cou->ItemCount(); ++i)
                cou->SetItemChecked(cou->GetItem(i).code, false);
            cou->SetItemChecked(reg_ > 0 ? reg_ : rowReg, true);
            cou->SetIsOn(true);
        } else {
            cou->SetIsOn(false);
        }
    }
    if (auto* types = dynamic_cast<TFltBits*>(
            filter->FindFieldByName(QStringLiteral("FltPackType"), QStringLiteral("TFltBits")))) {
        for (int i = 0; i < types->ItemCount(); ++i)
            types->SetItemChecked(types->GetItem(i).code, types->GetItem(i).code == rowType);
    }
    list.FltMonth()->SetBoundValue(0, month_ > 0 ? month_ : rowMonth);
    list.FltMonth()->SetIsOn(true);
    list.Execute();
    SetKeyValue(pack);
    Reopen();
}

void TGridISPacM::ExportPack()
{
    if (month_ <= 0) {
        ShowMessage(QStringLiteral("Выберите месяц"));
        return;
    }
    const TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return;
    bool saved = false;
    try {
        TDateTime fillDate = Today();
        const TIncSqlTStrings* pars = CurrentEnterprisePars();
        if (pars && InputDateDialog(QStringLiteral("Дата заполнения"), fillDate, true))
            saved = SaveSzvmXml(year_, month_, CurrentInt("PackType"), CurrentInt("PackNum"), CurrentInt("Reg"), reg_,
                                fillDate.ToQDate(), *pars);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    ShowMessage(saved ? QStringLiteral("Экспорт произведен") : QStringLiteral("Ошибка экспорта"));
}

bool TGridISPacM::CheckDuplicates()
{
    auto query = std::make_unique<TLwQuery>();
    query->SetDatabaseName(qSelect()->DatabaseName());
    bool none = true;
    try {
        query->SetSql(SvedMDuplicatesSql(year_, month_));
        RunQuery(query.get(), true);
        none = query->RowCount() == 0;
        if (!none)
            ShowQueryReport(query.get(), QStringLiteral("Список дублирующихся записей"));
    } catch (const std::exception& e) {
        ShowQueryError(e);
        none = false;
    }
    query->Close();
    return none;
}

void TGridISPacM::Renumber()
{
    if (!CheckDuplicates()) {
        ShowMessage(QStringLiteral("Нельзя перенумеровать при наличии дублирующихся записей"));
        return;
    }
    int start = 2, step = 1;
    if (!AskRenumbering(start, step))
        return;
    try {
        RenumberSvedMPacks(year_, month_, start, step, MaxPackSize());
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    Reopen();
}

void ShowSzvmPacks(QWidget* mainForm)
{
    ShowRecordList<TGridISPacM>(mainForm);
}

} // namespace davoruz
