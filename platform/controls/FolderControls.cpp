#include "platform/controls/FolderControls.h"

#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/controls/ComboBoxName.h"
#include "platform/controls/ListLines.h"
#include "platform/discs/Directory.h"
#include "platform/discs/Drives.h"
#include "platform/discs/ImageDrives.h"

#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int LevelRole = Qt::UserRole + 1;
constexpr int IndentStep = 8;
} // namespace

// ---- TDirectoryListBox

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent), m_directory(CurrentFolder())
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(m_lines = new FixedLineDelegate(16, this, LevelRole, IndentStep));
    buildList();
}

void TDirectoryListBox::SetItemHeight(int height)
{
    m_lines->setHeight(height);
    doItemsLayout();
}

QString TDirectoryListBox::Directory() const
{
    return EntryTextFromBytes(m_directory);
}

QString TDirectoryListBox::GetItemPath(int index) const
{
    if (index < 0 || index >= int(m_linePaths.size()))
        throw EListError(index);
    return EntryTextFromBytes(m_linePaths[size_t(index)]);
}

void TDirectoryListBox::SetDirectory(const QString& folder)
{
    SetDirectoryBytes(BytesFromEntryText(folder));
}

void TDirectoryListBox::SetDirectoryBytes(const QByteArray& folder)
{
    if (folder == m_directory)
        return;
    // The same folder is the same device and inode after the change (a link back to the current folder,
    // or any other way to it); on a disc image, the same folder of the same image.
    const QByteArray was = CurrentFolder();
    struct stat before {
    };
    const bool known = !IsImagePath(was) && ::stat(".", &before) == 0;
    if (!EnterFolder(folder))
        throw EInOutError(EntryTextFromBytes(folder));
    const QByteArray now = CurrentFolder();
    if (IsImagePath(now)) {
        if (now == was)
            return;
    } else {
        struct stat after {
        };
        if (known && ::stat(".", &after) == 0 && after.st_dev == before.st_dev &&
            after.st_ino == before.st_ino)
            return;
    }
    m_directory = now;
    // The names read for the lines serve the handlers of this change, and go when it is over.
    struct Forget {
        TDirectoryListBox* list;
        ~Forget()
        {
            list->m_keepNames = false;
            list->m_recent = FolderNames();
        }
    } forget{this};
    m_keepNames = true;
    buildList();
    emit DirectoryChanged();
    emit OnChange(this);
}

void TDirectoryListBox::buildList()
{
    clear();
    m_linePaths.clear();
    const QStyle* s = style();
    const QIcon open = s->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = s->standardIcon(QStyle::SP_DirClosedIcon);

    // The root (of the file system, or of a disc image), then each folder down to the current one.
    const bool onImage = IsImagePath(m_directory);
    const qsizetype imageRootEnd = onImage ? m_directory.indexOf('\0', 1) + 1 : 0;
    QByteArray path = onImage ? m_directory.left(imageRootEnd) : QByteArray("/");
    int level = 0;
    auto addLine = [this](const QString& text, const QByteArray& linePath, int depth, const QIcon& icon) {
        // Made whole before it joins the list, so that the list hears of it once.
        auto* item = new QListWidgetItem(icon, DisplayTextOf(text));
        item->setData(LevelRole, depth);
        item->setToolTip(DisplayTextOf(EntryTextFromBytes(linePath)));
        addItem(item);
        m_linePaths.push_back(linePath);
    };
    addLine(EntryTextFromBytes(path), path, level, open);
    for (const QByteArray& part : m_directory.mid(imageRootEnd).split('/')) {
        if (part.isEmpty())
            continue;
        path = JoinPath(path, part);
        addLine(EntryTextFromBytes(part), path, ++level, open);
    }
    const int ownLine = int(m_linePaths.size()) - 1;

    // The current folder's subfolders, hidden ones left out, each with its text.
    std::vector<std::pair<QString, QByteArray>> subfolders;
    m_recent = FolderNames();
    {
        DirEnum dir(m_directory);
        QByteArray names;
        DirEntry entry;
        while (dir.Next(entry)) {
            if (m_keepNames)
                names.append(entry.name.constData(), entry.name.size() + 1);
            if (entry.name.startsWith('.'))
                continue;
            if (dir.LeadsToDirectory(entry))
                subfolders.emplace_back(EntryTextFromBytes(entry.name), entry.name);
        }
        if (m_keepNames && dir.IsOpen()) {
            m_recent.m_folder = m_directory;
            m_recent.m_names = std::move(names);
        }
    }
    std::stable_sort(subfolders.begin(), subfolders.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [text, name] : subfolders)
        addLine(text, JoinPath(m_directory, name), level + 1, closed);

    setCurrentRow(ownLine);
}

void TDirectoryListBox::enterLine(int row)
{
    if (row < 0 || row >= int(m_linePaths.size()))
        return;
    SetDirectoryBytes(m_linePaths[size_t(row)]);
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid())
        return;
    const int row = at.row();
    Application->Guard([this, row] { enterLine(row); });
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const int row = currentRow();
        Application->Guard([this, row] { enterLine(row); });
        return;
    }
    PressInColumn(event, [this](QKeyEvent* e) { QListWidget::keyPressEvent(e); });
}

void TDirectoryListBox::keyReleaseEvent(QKeyEvent* event)
{
    quint16 key = 0;
    TShiftState shift;
    if (!HeardKeyRelease(event, key, shift))
        return;
    Application->Guard([this, &key, shift] { emit OnKeyUp(this, key, shift); });
}

// ---- TDriveComboBox

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent)
{
    InstallComboBoxNames();
    ReadDrives();
    KeepEscapeInDropDown(this);
    connect(this, &QComboBox::activated, this, &TDriveComboBox::pick);
}

void TDriveComboBox::ReadDrives()
{
    const std::vector<MountEntry> mounts = Platform().mountTable();
    std::vector<QByteArray> drives = BrowsableDrives(mounts);
    // The attached disc images come after the mounted drives, in the order attached.
    for (const QByteArray& image : ImageDriveRoots())
        drives.push_back(image);
    // The drive shown stays, also when it has gone; it then cannot be entered.
    m_shownGone = false;
    if (m_shown >= 0 && size_t(m_shown) < m_drives.size()) {
        const QByteArray shown = m_drives[size_t(m_shown)];
        const auto at = std::find(drives.begin(), drives.end(), shown);
        if (at != drives.end()) {
            m_shown = int(at - drives.begin());
        } else {
            m_shown = std::min(m_shown, int(drives.size()));
            drives.insert(drives.begin() + m_shown, shown);
            m_shownGone = true;
        }
    }
    m_drives = std::move(drives);

    const QStyle* s = style();
    const QSignalBlocker block(this);
    clear();
    for (size_t i = 0; i < m_drives.size(); ++i) {
        QStyle::StandardPixmap kind = i == 0                     ? QStyle::SP_DriveHDIcon
                                      : IsImagePath(m_drives[i]) ? QStyle::SP_DriveCDIcon
                                                                 : QStyle::SP_DirHomeIcon;
        for (const MountEntry& m : mounts)
            if (i > 0 && m.mountPoint == m_drives[i])
                kind = IsOpticalFileSystem(m.type)   ? QStyle::SP_DriveCDIcon
                       : IsNetworkFileSystem(m.type) ? QStyle::SP_DriveNetIcon
                                                     : QStyle::SP_DriveHDIcon;
        addItem(s->standardIcon(kind), DisplayTextOf(EntryTextFromBytes(m_drives[i])));
    }
    addItem(s->standardIcon(QStyle::SP_DialogOpenButton), DiscImageText::OpenImageItem());
    setCurrentIndex(m_shown);
}

void TDriveComboBox::showPopup()
{
    ReadDrives();
    QComboBox::showPopup();
}

void TDriveComboBox::keyPressEvent(QKeyEvent* event)
{
    // A key that moves the closed box moves it over the drives mounted now, and passes over the item
    // that attaches an image.
    ReadDrives();
    m_stepping = true;
    QComboBox::keyPressEvent(event);
    m_stepping = false;
}

void TDriveComboBox::wheelEvent(QWheelEvent* event)
{
    ReadDrives();
    m_stepping = true;
    QComboBox::wheelEvent(event);
    m_stepping = false;
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list)
{
    m_dirList = list;
    // An image dropped anywhere on the window is attached here.
    if (QWidget* top = window(); top && top != this) {
        top->setAcceptDrops(true);
        top->installEventFilter(this);
    }
    connect(list, &TDirectoryListBox::DirectoryChanged, this, &TDriveComboBox::showDriveOfFolder);
    showDriveOfFolder();
}

void TDriveComboBox::showDriveOfFolder()
{
    if (!m_dirList)
        return;
    const int shown = DriveOfFolder(m_drives, m_dirList->DirectoryBytes());
    m_shownGone = m_shownGone && shown == m_shown;
    m_shown = shown;
    const QSignalBlocker block(this);
    setCurrentIndex(m_shown);
}

void TDriveComboBox::pick(int index)
{
    if (index == OpenImageIndex()) {
        // Only a pick from the open list opens the dialog; stepping through the closed box passes over
        // it and stops on the last drive.
        if (!m_stepping) {
            {
                const QSignalBlocker block(this);
                setCurrentIndex(m_shown);
            }
            Application->Guard([this] { openImageDialog(); });
            return;
        }
        index = OpenImageIndex() - 1;
        const QSignalBlocker block(this);
        setCurrentIndex(index == m_shown ? m_shown : index);
    }
    if (!m_dirList || index < 0)
        return;
    if (index == m_shown) {
        if (m_shownGone)
            Application->Guard([this] { throw EInOutError(EntryTextFromBytes(m_drives[size_t(m_shown)])); });
        return;
    }
    Application->Guard([this, index] { enter(index); });
}

bool TDriveComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        QByteArray image;
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile() && IsDiscImageName(QFile::encodeName(url.toLocalFile())))
                image = QFile::encodeName(url.toLocalFile());
        if (image.isEmpty())
            return QComboBox::eventFilter(watched, event);
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            Application->Guard([this, image] { AttachImageFile(image); });
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void TDriveComboBox::openImageDialog()
{
    QByteArray image;
    {
        QFileDialog dialog(window());
        dialog.setWindowTitle(DiscImageText::OpenImageTitle());
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOptions(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilter(DiscImageText::ImageFilter());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        image = QFile::encodeName(dialog.selectedFiles().first());
    }
    AttachImageFile(image);
}

void TDriveComboBox::AttachImageFile(const QByteArray& imageFile)
{
    const int attach = ++m_attachesBegun;
    const QPointer<TDriveComboBox> self(this);
    const QByteArray root = AttachImageWhileEventsRun(imageFile);
    if (!self || root.isEmpty())
        return;
    ReadDrives();
    if (m_attachEntered > attach)
        return;
    const auto at = std::find(m_drives.begin(), m_drives.end(), root);
    const int index = at == m_drives.end() ? -1 : int(at - m_drives.begin());
    if (index >= 0 && index != m_shown && m_dirList) {
        enter(index);
        m_attachEntered = attach;
    }
}

void TDriveComboBox::enter(int index)
{
    try {
        m_dirList->SetDirectoryBytes(m_drives[size_t(index)]);
    } catch (...) {
        const QSignalBlocker block(this);
        setCurrentIndex(m_shown);
        throw;
    }
    // The folder list reports the drive it landed on; a drive that contains the old folder's
    // drive (the home folder under "/") still shows the one picked.
    m_shown = index;
    m_shownGone = false;
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}
