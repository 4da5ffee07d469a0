/*
 * Edits the export settings: a pack size and four lists of payroll codes, the latter picked in a
 * chooser that is also usable by itself through SelectPayrollCodes. ShowValues loads the stored
 * texts and remembers them in shown_. CheckCodes passes a code field through the chooser, and
 * BtnOkClick sends both the remembered and the typed values to SavePfrSettings, so that a
 * conflicting change can be noticed.
 */
#include "davoruz/records/gui/formpfrcfg.h"

#include "davoruz/records/pfrsettings.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/sellstform.h"
#include "payroll/core/zpnutypes.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Every kind of accrual and deduction code.
constexpr TNuTypeSet kAllPayrollCodeKinds = 31;

class TFormSelectPayCodes : public TSelLstForm {
public:
    explicit TFormSelectPayCodes(QWidget* parent) : TSelLstForm(parent)
    {
        setObjectName(QStringLiteral("FormSelectPayCodes"));
        KeyFieldName = QStringLiteral("Code");
        NameFieldName = QStringLiteral("Name");
    }
    void FormatItem(int code, const QString& name, QString& caption) override
    {
        // The negative width pads on the right, so names line up: code 15 becomes "15" and five
        // spaces, then the name. A code longer than seven digits is not cut.
        caption = QStringLiteral("%1").arg(code, -7) + name;
    }
};

} // namespace

// codes goes in as the current choice and is overwritten on acceptance; after a cancel it keeps
// its text.
bool SelectPayrollCodes(const QString& caption, QString& codes, QWidget* parent)
{
    TFormSelectPayCodes form(parent);
    form.SetSubType(QStringLiteral("SelPfrNU"));
    form.setWindowTitle(caption);
    QStringList sql{QStringLiteral("SELECT Code,Name FROM ZpNu")};
    // An empty condition must not leave a bare WHERE behind, so the whole line is then left out.
    if (const QString cond = MakeNuTypeCond(kAllPayrollCodeKinds); !cond.isEmpty())
        sql << QStringLiteral("WHERE NuType ") + cond;
    sql << QStringLiteral("ORDER BY Code");
    form.Query().SetSql(sql);
    form.SetSelectedText(codes);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    codes = form.SelectedText();
    return true;
}

TFormPfrCfg::TFormPfrCfg(QWidget* parent) : TEditForm(parent)
{
    setObjectName(QStringLiteral("FormPfrCfg"));
    setWindowTitle(QStringLiteral("Настройка экспорта для ПФР"));
    BtnOk()->setText(QStringLiteral("ОК"));
    BtnCancel()->setText(QStringLiteral("Отмена"));
    auto* layout = new QFormLayout(Body());
    eMaxISPackSize_ = new QLineEdit(Body());
    eMaxISPackSize_->setObjectName(QStringLiteral("eMaxISPackSize"));
    // The validator limits typing but lets the field stand empty, which is why BtnOkClick tests
    // the number again.
    eMaxISPackSize_->setValidator(new QIntValidator(1, 99999, eMaxISPackSize_));
    layout->addRow(QStringLiteral("Максимальный размер пачки"), eMaxISPackSize_);
    const QString kinds[kCodeFields][3] = {
        {PfrKeys::kBolCodes, QStringLiteral("временной нетрудоспособности"),
         QStringLiteral("временной нетрудоспособности")},
        {PfrKeys::kProgCodes, QStringLiteral("отпуска без сохранения заработной платы"),
         QStringLiteral("отпуска без сохранения заработной платы")},
        {PfrKeys::kDekretCodes, QStringLiteral("отпуска по беременности и родам"),
         QStringLiteral("отпуск по беременности и родам")},
        {PfrKeys::kDetiCodes, QStringLiteral("отпуска по уходу за детими до 1.5 и 3 лет"),
         QStringLiteral("отпуск по уходу за ребенком до 1.5 или 3 лет")}};
    for (const auto& kind : kinds) {
        TCodeField field;
        field.Key = kind[0];
        field.Kind = kind[1];
        field.Selector = kind[2];
        codes_.append(field);
    }
    // Same order as kinds above: index i joins the object names, codes_[i] and the index that
    // CodeEdit and CodeButton take.
    const char* names[kCodeFields] = {"eBolDays", "eProgDays", "EDekretDays", "EDetiDays"};
    for (int i = 0; i < kCodeFields; ++i) {
        TCodeField& field = codes_[i];
        auto* row = new QWidget(Body());
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        field.Edit = new QLineEdit(row);
        field.Edit->setObjectName(QString::fromLatin1(names[i]));
        field.Edit->setMinimumWidth(260);
        field.Button = new QToolButton(row);
        field.Button->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Btn"));
        field.Button->setText(QStringLiteral("…"));
        // A button without focus does not pull it from the edit, so a press runs CheckCodes once
        // and not a second time through editingFinished.
        field.Button->setFocusPolicy(Qt::NoFocus);
        rowLayout->addWidget(field.Edit, 1);
        rowLayout->addWidget(field.Button);
        layout->addRow(QStringLiteral("Коды для \"") + field.Kind + u'"', row);
        // The index is captured, not the loop's reference, and CheckCodes looks the field up anew
        // at each call.
        connect(field.Button, &QToolButton::clicked, this, [this, i] { CheckCodes(i, true); });
        connect(field.Edit, &QLineEdit::editingFinished, this, [this, i] { CheckCodes(i, false); });
    }
    ShowValues();
    resize(520, 210);
}

// Also called after a refused save: it replaces what was typed and takes a new base for the next
// comparison.
void TFormPfrCfg::ShowValues()
{
    // The stored text, not the size it stands for: an empty setting shows
    // as 200 but is no change of another user's.
    shown_ = {{PfrKeys::kMaxPackSize, PfrSetting(PfrKeys::kMaxPackSize).trimmed()}};
    eMaxISPackSize_->setText(QString::number(MaxPackSize()));
    for (TCodeField& field : codes_) {
        // Checked equals the text shown, so leaving an untouched field does not open the chooser.
        field.Checked = PfrSetting(field.Key).trimmed();
        field.Edit->setText(field.Checked);
        shown_.append({field.Key, field.Checked});
    }
}

void TFormPfrCfg::CheckCodes(int index, bool always)
{
    TCodeField& field = codes_[index];
    QString codes = field.Edit->text().trimmed();
    // Say "10,11" was accepted and "10,12" is typed: leaving the field opens the chooser. A cancel
    // changes neither the text nor Checked, so the two still differ and the next leave asks again.
    // The button skips this test.
    if (!always && codes == field.Checked)
        return;
    // The text typed stands until the chooser answers; it never goes to the
    // server as it is.
    if (SelectPayrollCodes(QStringLiteral("Настройка кодов Н/У для \"") + field.Selector + u'"', codes, this)) {
        field.Edit->setText(codes);
        field.Checked = codes;
    }
}

void TFormPfrCfg::BtnOkClick()
{
    bool ok = false;
    const int size = eMaxISPackSize_->text().trimmed().toInt(&ok);
    if (!ok || size < 1) {
        ShowMessage(QStringLiteral("Введите максимальный размер пачки: целое число больше нуля."));
        eMaxISPackSize_->setFocus();
        return;
    }
    TPfrSettingsChange change;
    change.Shown = shown_;
    change.Typed = {{PfrKeys::kMaxPackSize, QString::number(size)}};
    for (const TCodeField& field : codes_)
        change.Typed.append({field.Key, field.Edit->text().trimmed()});
    QString conflict;
    try {
        if (!SavePfrSettings(change, conflict)) {
            ShowMessage(conflict);
            // The values are reloaded after the message, and the window stays open. A second OK is
            // then compared with the newly stored texts. An exception, by contrast, leaves the
            // typed values in place.
            ShowValues();
            return;
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    accept();
}

bool ShowPfrCfg(QWidget* parent)
{
    TFormPfrCfg form(parent);
    return RunModal(form) == QDialog::Accepted;
}
