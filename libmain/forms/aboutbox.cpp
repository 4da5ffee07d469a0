/*
 * Builds a fixed-size dialog in code and fills it at the end of the constructor from the version
 * data, a custom workstation object where there is one, the system memory and the settings
 * database. The title and the support address are plain labels, which have no click signal, so the
 * dialog watches them as an event filter and passes a left click on to the rename or the mail
 * step. The title is cut into lines by hand, and the mail step later joins those lines again for
 * the subject.
 */
#include "libmain/forms/aboutbox.h"

#include "libmain/arm/customarm.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/formsqlcall.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/update/versioninfo.h"
#include "libmain/util/memoryinfo.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A title may be cut after any of these; the character stays at the end of the upper line, where a
// space is then trimmed off.
const QString kDelimiters = QStringLiteral(" -/.,\\:;?!~&*=+)");

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе ..."));
    auto* layout = new QVBoxLayout(this);
    // The dialog follows its layout's size hint: the user cannot resize it, and it adapts when a
    // text grows or a hidden label appears.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    lName_ = AddLabel(this, "lName", QStringLiteral("Название "));
    QFont bold = lName_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lName_->setFont(bold);
    lName_->setAlignment(Qt::AlignCenter);
    // FillInfo breaks the title to this same width, so the two belong together.
    lName_->setMinimumWidth(300);
    // Installed even when the title cannot be renamed; renamable_ decides at the click.
    lName_->installEventFilter(this);
    layout->addWidget(lName_);

    auto* pInfo = new QFrame(this);
    pInfo->setObjectName(QStringLiteral("pInfo"));
    pInfo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* grid = new QGridLayout(pInfo);
    image_ = AddLabel(pInfo, "Image", QString());
    image_->setFixedSize(48, 48);
    // QIcon::pixmap may return a picture smaller than asked for; scaling makes it fill the square.
    image_->setScaledContents(true);
    lVersion_ = AddLabel(pInfo, "lVersion", QStringLiteral("Версия"));
    lCopyright_ = AddLabel(pInfo, "lCopyright", QString());
    lCopyright_->setWordWrap(true);
    lComments_ = AddLabel(pInfo, "lComments", QString());
    lComments_->setAlignment(Qt::AlignCenter);
    lComments_->setWordWrap(true);
    auto* bevel = new QFrame(pInfo);
    bevel->setObjectName(QStringLiteral("Bevel"));
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    lMem_ = AddLabel(pInfo, "lMem", QStringLiteral("Физическая память, доступная системе:"));
    lPhysMem_ = AddLabel(pInfo, "lPhysMem", QString());
    lUse_ = AddLabel(pInfo, "lUse", QStringLiteral("Использование системных ресурсов:"));
    lUsePerc_ = AddLabel(pInfo, "lUsePerc", QString());
    for (QLabel* figure : {lPhysMem_, lUsePerc_})
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lId_ = AddLabel(pInfo, "LId", QString());
    // Stays hidden until FillInfo has read a key, so a failed or skipped query leaves no empty
    // row.
    lId_->setVisible(false);
    lMail_ = AddLabel(pInfo, "lMail", QString());
    grid->addWidget(image_, 0, 0, 2, 1);
    grid->addWidget(lVersion_, 0, 1, 1, 2);
    grid->addWidget(lCopyright_, 1, 1, 1, 2);
    grid->addWidget(lComments_, 2, 0, 1, 3);
    grid->addWidget(bevel, 3, 0, 1, 3);
    grid->addWidget(lMem_, 4, 0, 1, 2);
    grid->addWidget(lPhysMem_, 4, 2);
    grid->addWidget(lUse_, 5, 0, 1, 2);
    grid->addWidget(lUsePerc_, 5, 2);
    grid->addWidget(lId_, 6, 0, 1, 3);
    grid->addWidget(lMail_, 7, 0, 1, 3);
    layout->addWidget(pInfo);

    btnOk_ = new QPushButton(QStringLiteral("OK"), this);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnOk_->setDefault(true);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(btnOk_, 0, Qt::AlignHCenter);
    // Must come last, as it writes to the labels made above. A virtual call made while the
    // constructor runs reaches TAboutBox's own version, not an override.
    FillInfo();
}

void TAboutBox::UpdateMemoryInfo()
{
    const TSystemMemory memory = ReadSystemMemory();
    lPhysMem_->setText(FormatKb(memory.TotalKb));
    // A negative load means there is no figure; the label is then left blank instead of showing
    // "-1%".
    const int load = memory.LoadPercent();
    lUsePerc_->setText(load < 0 ? QString() : QString::number(load) + u'%');
}

// The width is exclusive: a line must be narrower than it. With characters 10 wide and a width of
// 60, "abc def-gh" is first cut to "abc def-" (80), then to "abc " (30 once trimmed). The rest
// "def-gh" is exactly 60, so it is cut too, and the result is "abc", "def-", "gh". An empty title
// gives an empty list.
QStringList TAboutBox::BreakTitle(const QString& title, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    QString rest = title.trimmed();
    while (!rest.isEmpty()) {
        QString line = rest;
        while (line.size() > 1 && metrics.horizontalAdvance(line.trimmed()) >= width) {
            int cut = -1;
            // Starts one before the last character: a delimiter that already ends the line would
            // otherwise be found again and the line would never get shorter. Position 0 is left
            // out, so a leading delimiter is not cut off alone.
            for (int i = line.size() - 2; i > 0; --i)
                if (kDelimiters.contains(line.at(i))) {
                    cut = i + 1;
                    break;
                }
            line = line.left(cut > 0 ? cut : line.size() - 1);
        }
        // Not even one character fits. The rest goes out as a single line instead of one line per
        // character.
        if (line.size() == 1 && rest.size() > 1 && metrics.horizontalAdvance(line) >= width) {
            lines << rest;
            break;
        }
        lines << line.trimmed();
        // Moves on by the untrimmed length, so the space at the cut is used up and not seen again.
        rest = rest.mid(line.size());
        // With this and the trimmed title, the rest starts with a non-space character and no line
        // comes out empty.
        while (!rest.isEmpty() && rest.at(0).isSpace())
            rest.remove(0, 1);
    }
    return lines;
}

void TAboutBox::FillInfo()
{
    const QString address = TFormSQLcall::SupportAddress().trimmed();
    lMail_->setText(address);
    if (address.isEmpty()) {
        lMail_->setCursor(Qt::ArrowCursor);
        lMail_->removeEventFilter(this);
    } else {
        lMail_->setStyleSheet(QStringLiteral("color: navy; text-decoration: underline;"));
        lMail_->setCursor(Qt::PointingHandCursor);
        // FillInfo can run more than once: Qt does not double a filter that is already installed,
        // and the other branch takes it away again.
        lMail_->installEventFilter(this);
    }
    UpdateMemoryInfo();

    // The custom workstation replaces all three texts together; one it leaves empty is not filled
    // from the program's own version data.
    TCustomArm* arm = GetCustomArm();
    const QString version = arm ? arm->FileVersion : GetFileVersionText();
    const QString copyright = arm ? arm->LegalCopyright : GetLegalCopyright();
    const QString comments = arm ? arm->Comments : GetComments();
    if (!version.isEmpty())
        lVersion_->setText(QStringLiteral("Версия ") + version);
    if (!copyright.isEmpty())
        lCopyright_->setText(copyright);
    lComments_->setText(comments);
    lComments_->setVisible(!comments.trimmed().isEmpty());

    // The first name that is not empty wins: the product, the workstation's caption, the main
    // window's title.
    QString title = GetProductName();
    if (title.isEmpty() && arm)
        title = arm->GetMainFormCaption();
    if (title.isEmpty() && ApplicationMainForm())
        title = ApplicationMainForm()->windowTitle();
    // Measured in the label's own font, which is bold and enlarged; the dialog's font would give
    // lines that are too wide.
    lName_->setText(BreakTitle(title, QFontMetrics(lName_->font()), qMax(lName_->minimumWidth(), 300)).join(u'\n'));

    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        image_->setPixmap(icon.pixmap(48, 48));

    // The new caption is stored through the workstation object, so without one the title does not
    // react to clicks.
    renamable_ = arm != nullptr;
    if (renamable_) {
        lName_->setToolTip(QStringLiteral("Нажмите, чтобы поменять заголовок главной формы"));
        lName_->setCursor(Qt::PointingHandCursor);
    }

    TLwSqlIniFile* settings = ProgramSettings();
    if (settings && settings->SqlReady() && settings->FileId() > 0) {
        try {
            TLwQuery query(settings->GetDatabaseName());
            // Declared after the query and therefore destroyed before it, also when an exception
            // leaves the block.
            TQueryCloser closer(query);
            RunQueryLines(&query, true,
                          {QStringLiteral("SELECT"), QStringLiteral("Section"), QStringLiteral("FROM LwSqlIniFile"),
                           QStringLiteral("WHERE Id =") + SqlInt(settings->FileId())});
            if (!query.IsEmpty()) {
                lId_->setText(QStringLiteral("Id: ") + query.ValueAt(0).toString().trimmed());
                lId_->setVisible(true);
            }
        } catch (const std::exception&) {
            // The key is an aid for the administrator; the box shows without it.
        }
    }
}

void TAboutBox::RenameMainForm()
{
    TCustomArm* arm = GetCustomArm();
    if (!arm)
        return;
    // The present caption goes into the input as its starting text; a cancelled input changes
    // nothing.
    QString caption = arm->GetMainFormCaption();
    if (Dialogs().InputQuery(QStringLiteral("Заголовок главной формы"), QStringLiteral("Заголовок главной формы"),
                             caption))
        arm->SetMainFormCaption(caption);
}

void TAboutBox::MailClick()
{
    const QString address = TFormSQLcall::SupportAddress().trimmed();
    if (address.isEmpty())
        return;
    // The label's text contains the line breaks put in by BreakTitle; simplified turns them into
    // spaces, so "abc\ndef" becomes "abc def".
    const QString title = lName_->text().simplified();
    QUrl url(QStringLiteral("mailto:") + address);
    // Encoded by hand because an "&" in the title would otherwise end the subject; it goes out as
    // %26.
    url.setQuery(QStringLiteral("Subject=")
                 + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("АРМ '%1'").arg(title))));
    if (const auto& opener = TFormSQLcall::MailOpener())
        opener(url);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release of the left button. Returning true keeps the event from the label; other
    // events take the normal way through QDialog.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lName_ && renamable_) {
            RenameMainForm();
            return true;
        }
        if (watched == lMail_) {
            MailClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAboutBox(QWidget* mainForm)
{
    TAboutBox box(mainForm);
    RunModal(box);
}
