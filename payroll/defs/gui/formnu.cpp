/*
 * Runs the card of one record of the ZpNu table: it builds the controls, loads them from the
 * record, checks them and writes them back. The flag boxes work on a shared bit mask, flags_,
 * which SetupControls fills, FlagToggled keeps current and CheckAll stores in the Prz field; the
 * slip format is kept apart in a combo box and joins the mask only in CheckAll. The type is held
 * as a zero-based index, one less than the NuType field. Formulas, the calculation order and the
 * inclusion lists refer to the record by its code, so a card still being added or copied is saved
 * through WriteEarly before any of them opens.
 */
#include "payroll/defs/gui/formnu.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/core/zprights.h"
#include "payroll/defs/gui/formnuinslst.h"
#include "payroll/defs/gui/gridformuls.h"
#include "payroll/defs/gui/gridrange.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One check box of the card. The bit becomes the box's "tag" property, by which FlagBox finds it,
// and group also indexes the parents array in the constructor, so it must stay within 0 to 2.
struct FlagDef {
    int bit;
    const char16_t* caption;
    // 0 top line, 1 month transition group, 2 further flags group.
    int group;
};

// The order here is the order of the boxes inside each group. UpdateAccumulatorRule, FlagToggled
// and ApplyModeToControls use the result of FlagBox without a null check, so the flags they name
// must keep their entries.
const FlagDef kFlags[] = {
    {NuFlag::NoTaskInput, u"Запрет ввода заданий", 0},
    {NuFlag::KeepZeroAccumulators, u"Оставлять нулевые накопители", 1},
    {NuFlag::ResetAtYear, u"Обнулять при переходе года", 1},
    {NuFlag::LongTerm, u"Долговременное", 1},
    {NuFlag::Accumulator, u"Накопитель", 1},
    {NuFlag::NegativeToZero, u"Обнулять отрицательное", 2},
    {NuFlag::NoFormulas, u"Без формул", 2},
    {NuFlag::CountCurrentMonth, u"Учитывать рассчитаное в тек. месяце", 2},
    {NuFlag::AllCards, u"Расчет по всем карточкам работника", 2},
    {NuFlag::CalcOptional, u"Расчет необязательный", 2},
    {NuFlag::DatesRequired, u"Даты начала и конца обязательно", 2},
};

// These two bits have no check box: cbSlip_ stands for both, and CheckAll clears them from the
// mask before setting them again from the combo.
constexpr int kSlipBits = NuFlag::PrintInSlip | NuFlag::SlipAsInteger;

// Gives null for a null record, but callers dereference the result at once, so they test the
// record first.
TFldRec* Field(TTableRec* rec, const char* name)
{
    return rec ? rec->FieldByName(QLatin1String(name)) : nullptr;
}

} // namespace

QString BadNuCodeMessage()
{
    return QStringLiteral("Код должен быть целым и меньше 32768");
}

// Accepts 1 to 32767 with blanks around it: " 120 " gives 120, while "", "12a", "0" and "32768"
// are refused. The code argument is overwritten even on refusal, so use it only when the result is
// true.
bool IsValidNuCodeText(const QString& text, int& code)
{
    bool ok = false;
    code = text.trimmed().toInt(&ok);
    return ok && code >= 1 && code <= 32767;
}

TFormNU::TFormNU(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormNU"));
    RightLists = ZpRights().Value(TZpRights::ListsAndGradeTables);
    // The cast relies on the base card giving Body() a QVBoxLayout; everything below is appended
    // to that layout.
    auto* layout = qobject_cast<QVBoxLayout*>(Body()->layout());
    // The stretch the base card ends with goes below the groups.
    delete layout->takeAt(layout->count() - 1);

    auto* format = new QGroupBox(QStringLiteral(" Формат задания "), Body());
    auto* formatLayout = new QGridLayout(format);
    for (int i = 0; i < 3; ++i) {
        formatLayout->addWidget(new QLabel(QStringLiteral("Пар.%1").arg(i + 1), format), 0, i);
        cbPar_[i] = new QComboBox(format);
        cbPar_[i]->setObjectName(QStringLiteral("cbPar%1").arg(i + 1));
        formatLayout->addWidget(cbPar_[i], 1, i);
        // UpdateFmtCaption writes to lFmt_, which is created only after this loop. That is fine
        // because the combos are still empty here and their index cannot change yet.
        connect(cbPar_[i], &QComboBox::currentIndexChanged, this, [this] { UpdateFmtCaption(); });
    }
    lFmt_ = new QLabel(format);
    lFmt_->setObjectName(QStringLiteral("lFmt"));
    formatLayout->addWidget(lFmt_, 2, 0, 1, 3);

    auto* month = new QGroupBox(QStringLiteral(" При переходе месяца "), Body());
    auto* monthLayout = new QVBoxLayout(month);
    extra_ = new QGroupBox(QStringLiteral(" Доп.признаки "), Body());
    extra_->setObjectName(QStringLiteral("gbExtra"));
    auto* extraLayout = new QVBoxLayout(extra_);
    QWidget* parents[] = {Body(), month, extra_};
    for (const FlagDef& f : kFlags) {
        auto* box = new QCheckBox(QString::fromUtf16(f.caption), parents[f.group]);
        box->setObjectName(QStringLiteral("cbPrz%1").arg(f.bit));
        box->setProperty("tag", f.bit);
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) { FlagToggled(box, on); });
        flagBoxes_ << box;
        // Boxes of group 0 go straight into the card's layout, above the groups, which are added
        // to it later.
        if (f.group == 0)
            layout->addWidget(box);
        else
            (f.group == 1 ? monthLayout : extraLayout)->addWidget(box);
    }
    auto* slipRow = new QHBoxLayout();
    slipRow->addWidget(new QLabel(QStringLiteral("Формат в р.листках:"), extra_));
    cbSlip_ = new QComboBox(extra_);
    cbSlip_->setObjectName(QStringLiteral("cbSlip"));
    cbSlip_->addItems({QStringLiteral("Нет"), QStringLiteral("Сумма"), QStringLiteral("Целое")});
    slipRow->addWidget(cbSlip_, 1);
    extraLayout->addLayout(slipRow);
    auto* roundRow = new QHBoxLayout();
    roundRow->addWidget(new QLabel(QStringLiteral("до"), extra_));
    eRound_ = new QSpinBox(extra_);
    eRound_->setObjectName(QStringLiteral("eRound"));
    eRound_->setRange(0, 99);
    roundRow->addWidget(eRound_);
    roundRow->addWidget(new QLabel(QStringLiteral("-го знака"), extra_));
    cbRoundDir_ = new QComboBox(extra_);
    cbRoundDir_->setObjectName(QStringLiteral("cbRoundDir"));
    cbRoundDir_->addItems({QStringLiteral("после"), QStringLiteral("перед")});
    roundRow->addWidget(cbRoundDir_);
    roundRow->addWidget(new QLabel(QStringLiteral("запятой"), extra_));
    cbBrkOkr_ = new QComboBox(extra_);
    cbBrkOkr_->setObjectName(QStringLiteral("cbBrkOkr"));
    cbBrkOkr_->addItems({QStringLiteral("Округлять"), QStringLiteral("Отбрасывать")});
    roundRow->addWidget(cbBrkOkr_);
    extraLayout->addLayout(roundRow);

    auto* groups = new QHBoxLayout();
    groups->addWidget(month);
    groups->addWidget(extra_);
    layout->addWidget(format);
    layout->addLayout(groups);
    btnInSLst_ = new QPushButton(QStringLiteral("Табл.входимости"), Body());
    btnInSLst_->setObjectName(QStringLiteral("btnInSLst"));
    connect(btnInSLst_, &QPushButton::clicked, this, &TFormNU::ShowInclusion);
    btnRange_ = new QPushButton(QStringLiteral("Порядок вычислений"), Body());
    btnRange_->setObjectName(QStringLiteral("btnRange"));
    connect(btnRange_, &QPushButton::clicked, this, &TFormNU::ShowRange);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(btnInSLst_);
    buttons->addWidget(btnRange_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* formulas = new QWidget(pages_);
    formulas->setObjectName(QStringLiteral("PageFormuls"));
    pages_->addTab(formulas, QStringLiteral("Формулы"));
    layout->addWidget(pages_, 1);
    SetPageControl(pages_);
    // The one page is taken into use by a click on its tab.
    connect(pages_->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        // tabBarClicked also fires for the tab that is already current, as a sole tab is, where
        // currentChanged would stay silent. A click beside the tabs gives -1 and is ignored.
        if (index == 0)
            OpenFormulas();
    });

    EShifr()->OnExit = [this] { CodeExit(); };
}

QCheckBox* TFormNU::FlagBox(int bit) const
{
    for (QCheckBox* box : flagBoxes_)
        if (box->property("tag").toInt() == bit)
            return box;
    return nullptr;
}

// The constants of NuType count from 1 and typeIndex_ from 0, hence the minus one.
bool TFormNU::IsTransfer() const
{
    return typeIndex_ == NuType::Transfer - 1;
}

QString TFormNU::GetBaseCaption() const
{
    return EShifr()->text().trimmed() + QStringLiteral(" : ") + NuTypeName(typeIndex_ + 1);
}

// Refills the three parameter combos from the shared parameter list, each taking the entries whose
// ParNum equals its index. If the refresh throws, the error is shown and the combos are filled
// with whatever the list holds.
void TFormNU::FillParams()
{
    TNuParamList& params = NuParamList();
    try {
        params.Refresh();
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    for (int parNum = 0; parNum < 3; ++parNum) {
        QComboBox* box = cbPar_[parNum];
        // Adding the first item to an empty combo selects it, so signals are held back until the
        // selection is cleared below.
        const QSignalBlocker block(box);
        box->clear();
        for (int i = 0; i < params.Count(); ++i) {
            const TNuFmtRec& e = params.Items(i);
            if (e.ParNum != parNum)
                continue;
            box->addItem(e.Title, e.ParIndex);
            box->setItemData(box->count() - 1, e.Comm, Qt::ToolTipRole);
        }
        // Nothing is preselected: CheckAll takes index -1 to mean that the parameter has not been
        // chosen.
        box->setCurrentIndex(-1);
    }
}

// Loads the controls from the record. FillParams must run before the format is decoded, since the
// decoded values are looked up among the combo items.
void TFormNU::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // While this is set, FlagToggled records the bit but leaves the related boxes alone, so the
    // stored flags are shown as they are.
    binding_ = true;
    // Clamped so that the index always names a type: a NuType of 0 would give -1 and becomes 0.
    typeIndex_ = qBound(0, Field(rec, "NuType")->GetAsInteger() - 1, NuType::kCount - 1);
    // A copy does not count as adding here: it keeps the flags and rounding of its record instead
    // of the starting values for a new code.
    const bool adding = InModeSet(Mode(), TModeSet::Add) && Mode() != kOpCopy;
    flags_ = adding ? NewCodeFlags(typeIndex_ + 1) : Field(rec, "Prz")->GetAsInteger();
    if (adding)
        Field(rec, "cRound")->SetAsInteger(kNewCodeRound);
    BindFlags();
    FillParams();
    int p[3] = {-1, -1, -1};
    // On a new record a zero format means not chosen yet, so p stays at -1 and the combos stay
    // empty. Otherwise the value is decoded, and a part that findData does not find also leaves
    // its combo empty.
    if (!adding || Field(rec, "ZdFmt")->GetAsInteger() != 0)
        NuParamList().DecodeZdFmt(Field(rec, "ZdFmt")->GetAsInteger(), p[0], p[1], p[2]);
    for (int i = 0; i < 3; ++i)
        cbPar_[i]->setCurrentIndex(p[i] < 0 ? -1 : cbPar_[i]->findData(p[i]));
    // The sign holds the side of the decimal point and the magnitude the digit: -2 shows as 2 with
    // "перед", 2 as 2 with "после". Zero shows as "после". CheckAll packs the pair the same way.
    const int round = Field(rec, "cRound")->GetAsInteger();
    eRound_->setValue(qAbs(round));
    cbRoundDir_->setCurrentIndex(round < 0 ? 1 : 0);
    cbBrkOkr_->setCurrentIndex(Field(rec, "BrkOkr")->GetAsInteger() ? 1 : 0);
    binding_ = false;
    // Called explicitly because a combo that stays at -1 emits no change signal.
    UpdateFmtCaption();
    UpdateAccumulatorRule();
    setWindowTitle(GetBaseCaption());
}

void TFormNU::BindFlags()
{
    for (QCheckBox* box : flagBoxes_) {
        const QSignalBlocker block(box);
        box->setChecked(flags_ & box->property("tag").toInt());
    }
    // 128 without 256 shows as a sum: the index is the two bits added.
    cbSlip_->setCurrentIndex(((flags_ & NuFlag::PrintInSlip) ? 1 : 0) + ((flags_ & NuFlag::SlipAsInteger) ? 1 : 0));
}

// Keeps flags_ in step with the boxes and applies the accumulator's ties to other flags. Each
// setChecked below that changes a box comes back here through its toggled signal, which is how the
// bit of the related flag reaches flags_.
void TFormNU::FlagToggled(QCheckBox* box, bool on)
{
    const int bit = box->property("tag").toInt();
    flags_ = on ? (flags_ | bit) : (flags_ & ~bit);
    if (binding_)
        return;
    if (bit == NuFlag::Accumulator) {
        // Turning the accumulator on forces LongTerm on. Turning it off clears the two flags that
        // need an accumulator but leaves LongTerm checked, now open to change.
        if (on)
            FlagBox(NuFlag::LongTerm)->setChecked(true);
        else {
            FlagBox(NuFlag::ResetAtYear)->setChecked(false);
            FlagBox(NuFlag::KeepZeroAccumulators)->setChecked(false);
        }
        UpdateAccumulatorRule();
    }
}

// LongTerm is locked while the accumulator is on, because it is then implied; ResetAtYear and
// KeepZeroAccumulators open only with it. For the transfer type all four stay locked in every
// mode. It reads flags_, so that must be up to date before the call.
void TFormNU::UpdateAccumulatorRule()
{
    const bool editing = InModeSet(Mode(), TModeSet::Edit);
    const bool accumulator = flags_ & NuFlag::Accumulator;
    FlagBox(NuFlag::LongTerm)->setEnabled(editing && !accumulator && !IsTransfer());
    FlagBox(NuFlag::ResetAtYear)->setEnabled(editing && accumulator && !IsTransfer());
    FlagBox(NuFlag::KeepZeroAccumulators)->setEnabled(editing && accumulator && !IsTransfer());
    FlagBox(NuFlag::Accumulator)->setEnabled(editing && !IsTransfer());
}

// Joins the three chosen titles as "A...B...C"; an empty combo adds an empty part, so with no
// choice at all the label reads "......". Each combo also takes over the tooltip of its selected
// item.
void TFormNU::UpdateFmtCaption()
{
    QStringList texts;
    for (QComboBox* box : cbPar_) {
        texts << box->currentText();
        box->setToolTip(box->currentData(Qt::ToolTipRole).toString());
    }
    lFmt_->setText(texts.join(QStringLiteral("...")));
}

void TFormNU::ApplyModeToControls()
{
    TFormRef::ApplyModeToControls();
    const bool editing = InModeSet(Mode(), TModeSet::Edit);
    const bool adding = Mode() == kOpAdd || Mode() == kOpCopy;
    // The code can be edited only while adding or copying, as it is what other records refer to.
    EShifr()->setEnabled(adding);
    for (QComboBox* box : cbPar_)
        box->setEnabled(editing);
    // This box lies outside both groups, so disabling extra_ would not reach it. The boxes of the
    // month group are set one by one in UpdateAccumulatorRule.
    FlagBox(NuFlag::NoTaskInput)->setEnabled(editing);
    extra_->setEnabled(editing);
    UpdateAccumulatorRule();
    if (adding)
        EShifr()->setFocus();
}

// Checks the code when the focus leaves it. A locked code or a hidden card is passed over, so no
// message appears then.
void TFormNU::CodeExit()
{
    if (!EShifr()->isEnabled() || !isVisible())
        return;
    int code = 0;
    if (IsValidNuCodeText(EShifr()->text(), code)) {
        setWindowTitle(GetBaseCaption());
        return;
    }
    ShowMessage(BadNuCodeMessage());
    // Back to the code once the focus has settled where the user sent it.
    QTimer::singleShot(0, EShifr(), [edit = EShifr()] { edit->setFocus(); });
    EShifr()->setFocus();
}

// Checks the code and the three parameters, then moves the controls into the record. The checks
// here come before the first field is set, so a refusal by them leaves these fields as they were.
// Outside the edit modes nothing is checked further or written.
bool TFormNU::CheckAll()
{
    if (!TFormRef::CheckAll())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    int code = 0;
    if (!IsValidNuCodeText(EShifr()->text(), code)) {
        EShifr()->setFocus();
        ShowMessage(BadNuCodeMessage());
        return false;
    }
    for (QComboBox* box : cbPar_)
        if (box->currentIndex() < 0) {
            cbPar_[0]->setFocus();
            ShowMessage(QStringLiteral("Необходимо задать параметры (формат задания)"));
            return false;
        }
    // Index 0 leaves both slip bits clear, 1 sets PrintInSlip alone and 2 sets both, matching the
    // index that BindFlags computes.
    int prz = flags_ & ~kSlipBits;
    if (cbSlip_->currentIndex() >= 1)
        prz |= NuFlag::PrintInSlip;
    if (cbSlip_->currentIndex() == 2)
        prz |= NuFlag::SlipAsInteger;
    flags_ = prz;
    Field(rec, "Code")->SetAsInteger(code);
    Field(rec, "NuType")->SetAsInteger(typeIndex_ + 1);
    Field(rec, "Prz")->SetAsInteger(prz);
    Field(rec, "ZdFmt")
        ->SetAsInteger(MakeZdFmt(cbPar_[0]->currentData().toInt(), cbPar_[1]->currentData().toInt(),
                                 cbPar_[2]->currentData().toInt()));
    Field(rec, "cRound")->SetAsInteger(cbRoundDir_->currentIndex() == 1 ? -eRound_->value() : eRound_->value());
    Field(rec, "BrkOkr")->SetAsInteger(cbBrkOkr_->currentIndex());
    return true;
}

// Refuses a new record whose code is already taken. The code is read from the record, not from the
// edit, so CheckAll must have stored it by then. A record already posted is not looked up, since
// it would find itself.
bool TFormNU::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !(Mode() == kOpAdd || Mode() == kOpCopy) || Posted())
        return true;
    TLwQuery query(rec->DatabaseName());
    // The search is by Code alone, so a record of another type with the same code blocks the save
    // as well.
    query.SetSql({QStringLiteral("SELECT 1 FROM ZpNu WHERE Code=%1").arg(Field(rec, "Code")->GetAsInteger())});
    // If the query fails, the code cannot be shown to be free, and the save is refused.
    if (!TryRunQuery(&query, true))
        return false;
    if (query.IsEmpty())
        return true;
    EShifr()->setFocus();
    ShowMessage(QStringLiteral("Уже есть ") + NuTypeName(typeIndex_ + 1) + QStringLiteral(" с таким кодом."));
    return false;
}

bool TFormNU::Unwritten() const
{
    return (Mode() == kOpAdd || Mode() == kOpCopy) && !Posted();
}

// Saves a new card ahead of an action that needs its code in the database, then turns it into a
// change card with the code locked. Returns true at once if the record is already written, and
// false if saving fails, in which case callers must stop.
bool TFormNU::WriteEarly()
{
    if (!Unwritten())
        return true;
    if (!SaveNow())
        return false;
    SetMode(kOpChange);
    EShifr()->setEnabled(false);
    return true;
}

TPageFormClass TFormNU::PageFormClass(int index) const
{
    if (index != 0)
        return nullptr;
    return [](QWidget* owner) {
        auto* list = new TGridFormuls(owner);
        list->Kind = 0;
        return list;
    };
}

void TFormNU::RefreshPage(int index)
{
    // Formulas name their code: a code not yet written has none to show.
    if (index == 0 && Unwritten())
        return;
    TFormRef::RefreshPage(index);
}

// Acts only on an unwritten card. Once WriteEarly succeeds, Unwritten is false, so RefreshPage no
// longer returns early; if the save fails, the page is not refreshed.
void TFormNU::OpenFormulas()
{
    if (!Unwritten())
        return;
    if (WriteEarly())
        RefreshPage(0);
}

void TFormNU::FormShow()
{
    TFormRef::FormShow();
    // A new card leaves the focus where it is, since the code has to be entered first; otherwise
    // the focus goes to the formula list if its form already exists.
    if (Unwritten())
        return;
    if (QWidget* list = ExistingPageForm(0))
        list->setFocus();
}

void TFormNU::ShowRange()
{
    if (!WriteEarly())
        return;
    // The mode is read only after WriteEarly, which may have changed it. In an edit mode the code
    // is added to the calculation order, otherwise the order is just shown.
    const int code = EShifr()->text().trimmed().toInt();
    const bool done = InModeSet(Mode(), TModeSet::Edit) ? AddToCalcOrder(code, EName()->text().trimmed(), this)
                                                        : ShowCalcOrder(code, this);
    if (done && InModeSet(Mode(), TModeSet::Edit)) {
        SetPosted(true);
        EShifr()->setEnabled(false);
    }
}

void TFormNU::ShowInclusion()
{
    // The lists name the code, so a new one is written first.
    if (!WriteEarly())
        return;
    // Changing the lists needs both an edit mode and the right read in the constructor; without
    // either they open for viewing.
    const bool change = InModeSet(Mode(), TModeSet::Edit) && RightLists;
    ShowCodeInclusion(change ? kOpChange : kOpView, EShifr()->text().trimmed().toInt(), EName()->text().trimmed());
}
