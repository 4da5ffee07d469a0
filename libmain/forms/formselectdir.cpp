/*
 * Lets the user pick a folder through a volume list, a folder tree and a path edit, with the files
 * of the folder beside them. The current folder is held in directory_, and ShowFolder is the one
 * place that changes it and brings the controls in line. Choices in the tree, the volume list and
 * the new-folder button end there, while a typed path stays in the edit until
 * SelectDirectoryDialog reads it after OK. The syncing_ flag keeps the tree's signal from starting
 * a second update during the first.
 */
#include "libmain/forms/formselectdir.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/forms/formstring.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A folder that can be entered: it exists and its entries can be read.
bool CanEnter(const QString& path)
{
    const QFileInfo info(path);
    // On Unix the execute right lets a program enter a folder and the read right lets it list the
    // entries, so both are needed.
    return info.isDir() && info.isExecutable() && info.isReadable();
}

// Brings paths to one form, which the comparisons in ShowFolder and DirChanged depend on:
// "/home/a/../b/" becomes "/home/b". The length check keeps the root "/" from becoming empty.
QString WithoutTrailingSeparator(const QString& path)
{
    QString p = QDir::cleanPath(path);
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

} // namespace

TFormSelectDir::TFormSelectDir(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormSelectDir"));
    setWindowTitle(QStringLiteral("Выбор каталога"));
    // A dialog without a record: OK runs the checks of a change, the
    // captions stay as they are.
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);
    BtnOk()->setText(QStringLiteral("Выбрать"));
    BtnCancel()->setText(QStringLiteral("Закрыть"));

    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(4, 4, 4, 0);
    auto* top = new QHBoxLayout;
    dirEdit_ = new QLineEdit(Body());
    dirEdit_->setObjectName(QStringLiteral("DirEdit"));
    driveList_ = new QComboBox(Body());
    driveList_->setObjectName(QStringLiteral("DriveList"));
    netButton_ = new QPushButton(QStringLiteral("Network"), Body());
    netButton_->setObjectName(QStringLiteral("NetButton"));
    netButton_->hide();
    top->addWidget(dirEdit_, 1);
    top->addWidget(driveList_);
    top->addWidget(netButton_);
    layout->addLayout(top);

    splitter_ = new QSplitter(Qt::Horizontal, Body());
    splitter_->setObjectName(QStringLiteral("Splitter"));
    model_ = new QFileSystemModel(this);
    // The tree holds folders alone, hidden ones included; files are listed by FillFiles.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    model_->setRootPath(QStringLiteral("/"));
    model_->setReadOnly(true);
    dirList_ = new QTreeView(splitter_);
    dirList_->setObjectName(QStringLiteral("DirList"));
    dirList_->setModel(model_);
    for (int c = 1; c < model_->columnCount(); ++c)
        dirList_->hideColumn(c);
    model_->setHeaderData(0, Qt::Horizontal, QStringLiteral(" Каталоги"));
    dirList_->header()->setStretchLastSection(true);
    dirList_->setRootIndex(model_->index(QStringLiteral("/")));
    fileList_ = new QListWidget(splitter_);
    fileList_->setObjectName(QStringLiteral("FileList"));
    fileList_->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(splitter_, 1);

    btnNewFolder_ = new QPushButton(QStringLiteral("Создать"), PanelBtn());
    btnNewFolder_->setObjectName(QStringLiteral("BtnNewFolder"));
    btnNewFolder_->setToolTip(QStringLiteral("Создать папку"));
    // Keeps Enter from pressing this button and opening the name prompt.
    btnNewFolder_->setAutoDefault(false);
    if (auto* buttons = qobject_cast<QHBoxLayout*>(PanelBtn()->layout()))
        buttons->insertWidget(buttons->indexOf(BtnOk()), btnNewFolder_);
    connect(btnNewFolder_, &QPushButton::clicked, this, [this] { BtnNewFolderClick(); });

    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(dirList_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { DirChanged(); });
    // activated is sent for a choice by the user and not for setCurrentIndex, so ShowFolder can
    // select a volume without calling SetDirectory again.
    connect(driveList_, &QComboBox::activated, this,
            [this](int index) { SetDirectory(driveList_->itemData(index).toString()); });
    // The volume list must be filled before SetDirectory, because ShowFolder looks for the
    // matching volume in it.
    FillDrives();
    SetAllowEdit(false);
    resize(520, 360);
    SetDirectory(QDir::currentPath());
}

void TFormSelectDir::FillDrives()
{
    driveList_->clear();
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    roots << QDir::homePath();
    // The home folder may itself be a mounted volume and then be in the list already.
    roots.removeDuplicates();
    for (const QString& root : roots)
        driveList_->addItem(root, root);
}

void TFormSelectDir::SetAllowEdit(bool on)
{
    allowEdit_ = on;
    dirEdit_->setReadOnly(!on);
}

void TFormSelectDir::SetDirectory(const QString& path)
{
    if (path.isEmpty())
        return;
    // A relative path is taken from the program's current folder: with "/home/a" current, "docs"
    // gives "/home/a/docs" and ".." gives "/home".
    const QString full = WithoutTrailingSeparator(QDir(QDir::currentPath()).absoluteFilePath(path));
    ShowFolder(CanEnter(full) ? full : WithoutTrailingSeparator(QDir::currentPath()));
}

void TFormSelectDir::ShowFolder(const QString& path)
{
    directory_ = path;
    // setCurrentIndex makes the tree report a change, which calls DirChanged; the flag makes it
    // return at once.
    syncing_ = true;
    const QModelIndex index = model_->index(path);
    if (index.isValid()) {
        dirList_->setCurrentIndex(index);
        dirList_->scrollTo(index);
    }
    syncing_ = false;
    // The volume the folder lies on: the longest root that holds it.
    int best = -1;
    // The root "/" holds every path, so the length decides. For "/home/a/docs" with the roots "/"
    // and "/home", the lengths are 1 and 5 and "/home" wins. The added separator keeps "/home"
    // from claiming "/home2".
    qsizetype bestLength = -1;
    for (int i = 0; i < driveList_->count(); ++i) {
        const QString root = driveList_->itemData(i).toString();
        const bool holds = root == QLatin1String("/") || path == root || path.startsWith(root + u'/');
        if (holds && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best >= 0)
        driveList_->setCurrentIndex(best);
    dirEdit_->setText(QDir::toNativeSeparators(path));
    FillFiles();
}

void TFormSelectDir::DirChanged()
{
    if (syncing_)
        return;
    const QString path = model_->filePath(dirList_->currentIndex());
    // An empty path means the tree has no current folder; the present folder needs no second
    // update.
    if (!path.isEmpty() && path != directory_)
        ShowFolder(WithoutTrailingSeparator(path));
}

// Reads directory_, so ShowFolder must set that before calling. A folder that cannot be listed
// leaves the list empty.
void TFormSelectDir::FillFiles()
{
    fileList_->clear();
    const QDir dir(directory_);
    fileList_->addItems(dir.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase));
}

bool TFormSelectDir::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    // This step just asks. Whether the folder is then created depends on sdPerformCreate in
    // SelectDirectoryDialog.
    if (allowEdit_ && AskCreate) {
        const QString typed = dirEdit_->text().trimmed();
        if (!typed.isEmpty() && !QFileInfo(typed).isDir() && !Confirm(QStringLiteral("Создать папку?")))
            return false;
    }
    return true;
}

void TFormSelectDir::BtnNewFolderClick()
{
    QString name;
    if (!EditStringDialog(QStringLiteral("Введите название папки"), QStringLiteral("Название"), nullptr, name, true,
                          kOpAdd))
        return;
    const QString path = QDir(directory_).absoluteFilePath(name);
    // mkpath also succeeds for a folder that already exists, which is then simply selected. A name
    // such as "a/b" creates both levels.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
        ShowMessage(QStringLiteral("Папка \"") + QDir::toNativeSeparators(path) + QStringLiteral("\" не создана"));
        return;
    }
    ShowFolder(WithoutTrailingSeparator(path));
}

// The flags are bits to be combined: sdAllowEdit | sdPrompt is 5, which turns on typing and the
// question but not creation. When the dialog is cancelled, folder keeps its value.
bool SelectDirectoryDialog(QString& folder, int flags, const QString& caption)
{
    TFormSelectDir dialog;
    dialog.setWindowTitle(caption);
    // An empty folder changes nothing here and leaves the current folder set by the constructor.
    dialog.SetDirectory(folder);
    dialog.SetAllowEdit(flags & sdAllowEdit);
    dialog.AskCreate = flags & sdPrompt;
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    // The result comes from the edit and not from Directory(), since a typed path never reaches
    // directory_.
    folder = QDir::fromNativeSeparators(dialog.DirEdit()->text().trimmed());
    if (flags & sdPerformCreate)
        QDir().mkpath(folder);
    return true;
}

bool TLwBrowseForFolder::Execute()
{
    // With flags 0 the edit is read-only, so the result comes from the lists or a newly created
    // folder. Directory changes on OK alone.
    QString folder = Directory;
    if (!SelectDirectoryDialog(folder, 0, QStringLiteral("Выбор каталога")))
        return false;
    Directory = folder;
    return true;
}
