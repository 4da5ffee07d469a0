#include "payroll/defs/gui/formforml.h"

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/defs/zpfrmsrec.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

struct SelectorDef {
    const char* field;
    const char* label;
    const char* shortLabel;
};

// In the order of the "Характеристики" page.
const SelectorDef kSelectors[] = {
    {"Podr", "Подразделение", "Подр.: "}, {"Kat", "Группа кат.", " Группа кат.: "},
    {"GrpCode", "Группа", " Груп.: "},    {"ClcID", "Расчет", "Расч.: "},
    {"VidOpl", "Система оплат", ", Опл.: "},
};

QLineEdit* NewEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

TFormForml::TFormForml(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormForml"));
    setWindowTitle(QStringLiteral("Формула"));
    // A new formula reaches the table only when it is saved: a blank one
    // inserted in advance would be picked by a calculation meanwhile.
    NoBeginEdit = true;

    auto* layout = new QVBoxLayout(Body());
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_);

    textPage_ = new QWidget(pages_);
    textPage_->setObjectName(QStringLiteral("tsText"));
    auto* text = new QVBoxLayout(textPage_);
    captionLine_ = new QLabel(textPage_);
    captionLine_->setObjectName(QStringLiteral("lCaption"));
    text->addWidget(captionLine_);
    editor_ = new QPlainTextEdit(textPage_);
    editor_->setObjectName(QStringLiteral("mBody"));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->installEventFilter(this);
    text->addWidget(editor_, 1);
    auto* statusBar = new QWidget(textPage_);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    auto* statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(statusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        statusLayout->addWidget(panel, i == 3 ? 1 : 0);
        status_.append(panel);
    }
    text->addWidget(statusBar);
    auto* dates = new QHBoxLayout();
    begDate_ = NewEdit(textPage_, QStringLiteral("eBegDate"));
    endDate_ = NewEdit(textPage_, QStringLiteral("eEndDate"));
    dates->addWidget(new QLabel(QStringLiteral("Действует с"), textPage_));
    dates->addWidget(begDate_);
    dates->addWidget(new QLabel(QStringLiteral("по"), textPage_));
    dates->addWidget(endDate_);
    lastChange_ = new QLabel(textPage_);
    lastChange_->setObjectName(QStringLiteral("lLastChange"));
    dates->addWidget(lastChange_, 1);
    text->addLayout(dates);
    pages_->addTab(textPage_, QStringLiteral("Текст"));

    selectorPage_ = new QWidget(pages_);
    selectorPage_->setObjectName(QStringLiteral("tsPrz"));
    auto* form = new QFormLayout(selectorPage_);
    for (const SelectorDef& s : kSelectors) {
        QLineEdit* edit = NewEdit(selectorPage_, QStringLiteral("e") + QLatin1String(s.field));
        edit->setValidator(new QIntValidator(0, 2147483647, edit));
        form->addRow(QString::fromUtf8(s.label), edit);
        selectors_.append(edit);
    }
    pages_->addTab(selectorPage_, QStringLiteral("Характеристики"));

    actSave_ = new QAction(QStringLiteral("Сохранение"), this);
    actSave_->setObjectName(QStringLiteral("ActSave"));
    actSave_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actSave_->setShortcutContext(Qt::WindowShortcut);
    addAction(actSave_);
    connect(actSave_, &QAction::triggered, this, &TFormForml::SaveText);

    connect(editor_, &QPlainTextEdit::textChanged, this, &TFormForml::UpdateStatus);
    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &TFormForml::UpdateStatus);
}

QLineEdit* TFormForml::SelectorEdit(const QString& field) const
{
    for (QLineEdit* edit : selectors_)
        if (edit->objectName().compare(u'e' + field, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

QString TFormForml::GetBaseCaption() const
{
    TTableRec* rec = GetRec();
    return QStringLiteral("Формула : ") + (rec ? rec->FieldByName(QStringLiteral("NuCode"))->GetAsString() : QString());
}

void TFormForml::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    for (const SelectorDef& s : kSelectors) {
        TFldRec* field = rec->FieldByName(QLatin1String(s.field));
        SelectorEdit(QLatin1String(s.field))->setText(field->GetAsInteger() == 0 ? QString() : field->GetAsString());
    }
    begDate_->setText(rec->FieldByName(QStringLiteral("BegDate"))->GetAsString());
    endDate_->setText(rec->FieldByName(QStringLiteral("EndDate"))->GetAsString());
    const QString changed = rec->FieldByName(QStringLiteral("ChgDate"))->GetAsString();
    lastChange_->setText(changed.isEmpty() ? QString() : QStringLiteral("Изменено: ") + changed);
    QString body;
    if (Mode() == kOpAdd)
        body = NewFormulaBody();
    else {
        body = rec->FieldByName(QStringLiteral("Body"))->GetAsString();
        if (body.isEmpty())
            body = QStringLiteral(" ");
    }
    // The editor keeps lines with "\n"; the table keeps them as typed on
    // the workstations, with "\r\n".
    editor_->setPlainText(QString(body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    editor_->document()->setModified(false);
    UpdateCaptionLine();
    UpdateStatus();
}

void TFormForml::UpdateCaptionLine()
{
    QString line;
    for (const SelectorDef& s : kSelectors) {
        const QString value = SelectorEdit(QLatin1String(s.field))->text().trimmed();
        line += QString::fromUtf8(s.shortLabel) + (value.isEmpty() || value == u"0" ? QStringLiteral("ВСЕ") : value);
    }
    captionLine_->setText(line);
}

void TFormForml::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    const bool editing = InModeSet(Mode(), TModeSet::Edit);
    editor_->setReadOnly(!editing);
    for (QLineEdit* edit : selectors_)
        edit->setReadOnly(!editing);
    begDate_->setReadOnly(!editing);
    endDate_->setReadOnly(!editing);
    actSave_->setEnabled(editing);
    if (editing)
        editor_->setFocus();
}

void TFormForml::UpdateStatus()
{
    const QTextCursor cursor = editor_->textCursor();
    status_[0]->setText(QStringLiteral("%1:%2")
                            .arg(cursor.positionInBlock() + 1, 2, 10, QLatin1Char('0'))
                            .arg(cursor.blockNumber() + 1, 2, 10, QLatin1Char('0')));
    status_[1]->setText(editor_->document()->isModified() ? QStringLiteral("Изменено") : QString());
    status_[2]->setText(editor_->overwriteMode() ? QStringLiteral("Замена") : QStringLiteral("Вставка"));
}

bool TFormForml::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            editor_->setOverwriteMode(!editor_->overwriteMode());
            UpdateStatus();
            return true;
        }
    }
    return TChildFormAvto::eventFilter(watched, event);
}

void TFormForml::WriteControls(TTableRec& rec) const
{
    for (const SelectorDef& s : kSelectors)
        rec.FieldByName(QLatin1String(s.field))->SetAsString(SelectorEdit(QLatin1String(s.field))->text().trimmed());
    rec.FieldByName(QStringLiteral("BegDate"))->SetAsString(begDate_->text().trimmed());
    rec.FieldByName(QStringLiteral("EndDate"))->SetAsString(endDate_->text().trimmed());
    NormaliseFormulaSelectors(rec);
}

bool TFormForml::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    const QString text = editor_->toPlainText();
    const TFormulaCheck check = CheckFormulaSyntax(text);
    if (!check.Ok) {
        QTextCursor cursor = editor_->textCursor();
        cursor.setPosition(FormulaErrorCaret(text, check.Pos));
        editor_->setTextCursor(cursor);
        status_[3]->setText(QStringLiteral("Строка %1: %2").arg(check.Line).arg(check.Message));
        pages_->setCurrentWidget(textPage_);
        editor_->setFocus();
        ShowMessage(QStringLiteral("Ошибка в строке %1: %2.").arg(check.Line).arg(check.Message));
        return false;
    }
    status_[3]->clear();
    WriteControls(*rec);
    if (!FormulaSelectorsUnique(*rec)) {
        pages_->setCurrentWidget(selectorPage_);
        SelectorEdit(QStringLiteral("Podr"))->setFocus();
        ShowMessage(DuplicateFormulaMessage());
        return false;
    }
    rec->FieldByName(QStringLiteral("Body"))->SetAsString(QString(text).replace(u'\n', QStringLiteral("\r\n")));
    return true;
}

bool TFormForml::SaveText()
{
    if (!InModeSet(Mode(), TModeSet::Edit) || !SaveNow())
        return false;
    editor_->document()->setModified(false);
    UpdateStatus();
    return true;
}

bool TFormForml::ApplyRec(int state, TTableRec* rec)
{
    if (!TChildFormAvto::ApplyRec(state, rec))
        return false;
    editor_->document()->setModified(false);
    UpdateStatus();
    return true;
}
