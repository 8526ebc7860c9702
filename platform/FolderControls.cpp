#include "platform/FolderControls.h"

#include "platform/Application.h"
#include "platform/Directory.h"
#include "platform/Drives.h"
#include "platform/Errors.h"
#include "platform/ImageDrives.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QUrl>
#include <algorithm>
#include <unistd.h>

namespace
{
QString openImageText()
{
    return QStringLiteral("ディスクイメージを開く…");
}
QString openImageTitle()
{
    return QStringLiteral("ディスクイメージを開く");
}
QString imageFilter()
{
    return QStringLiteral("ディスクイメージ (*.iso *.cue *.bin *.img *.nrg *.ISO *.CUE *.BIN *.IMG *.NRG)");
}

constexpr int LevelRole = Qt::UserRole + 1;
constexpr int IndentStep = 8;

bool nameLess(const QByteArray& a, const QByteArray& b)
{
    return QString::compare(EntryTextFromBytes(a), EntryTextFromBytes(b), Qt::CaseInsensitive) < 0;
}
} // namespace

// Lines of ItemHeight pixels, each indented by its depth below the root.
class FolderLineDelegate : public QStyledItemDelegate
{
public:
    FolderLineDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    void setHeight(int height) { m_height = height; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize base = QStyledItemDelegate::sizeHint(option, index);
        return {base.width() + IndentStep * index.data(LevelRole).toInt(), m_height};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.adjust(IndentStep * index.data(LevelRole).toInt(), 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }

private:
    int m_height;
};

// ---- TDirectoryListBox

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent), m_directory(CurrentFolder())
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(m_lines = new FolderLineDelegate(16, this));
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
    if (!EnterFolder(folder))
        throw EInOutError(EntryTextFromBytes(folder));
    m_directory = CurrentFolder();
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
        auto* item = new QListWidgetItem(icon, DisplayTextOf(text), this);
        item->setData(LevelRole, depth);
        item->setToolTip(DisplayTextOf(EntryTextFromBytes(linePath)));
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

    // The current folder's subfolders, hidden ones left out.
    std::vector<QByteArray> subfolders;
    {
        DirEnum dir(m_directory);
        DirEntry entry;
        while (dir.Next(entry)) {
            if (entry.name.startsWith('.'))
                continue;
            if (dir.LeadsToDirectory(entry))
                subfolders.push_back(entry.name);
        }
    }
    std::sort(subfolders.begin(), subfolders.end(), nameLess);
    for (const QByteArray& name : subfolders)
        addLine(EntryTextFromBytes(name), JoinPath(m_directory, name), level + 1, closed);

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
    QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    quint16 key = VirtualKeyFromQt(event->key());
    const TShiftState shift = event->modifiers();
    Application->Guard([this, &key, shift] { emit OnKeyUp(this, key, shift); });
}

// ---- TDriveComboBox

TDriveComboBox::TDriveComboBox(QWidget* parent, const QByteArray& mountTable) : QComboBox(parent)
{
    const std::vector<MountEntry> mounts =
        ReadMountTable(mountTable.isEmpty() ? MountTablePath() : mountTable);
    m_drives = BrowsableDrives(mounts);
    const QStyle* s = style();
    const QSignalBlocker block(this);
    for (size_t i = 0; i < m_drives.size(); ++i) {
        QStyle::StandardPixmap kind = i == 0 ? QStyle::SP_DriveHDIcon : QStyle::SP_DirHomeIcon;
        for (const MountEntry& m : mounts)
            if (i > 0 && m.mountPoint == m_drives[i])
                kind = IsOpticalFileSystem(m.type)   ? QStyle::SP_DriveCDIcon
                       : IsNetworkFileSystem(m.type) ? QStyle::SP_DriveNetIcon
                                                     : QStyle::SP_DriveHDIcon;
        addItem(s->standardIcon(kind), DisplayTextOf(EntryTextFromBytes(m_drives[i])));
    }
    for (const QByteArray& image : ImageDriveRoots()) {
        m_drives.push_back(image);
        addItem(s->standardIcon(QStyle::SP_DriveCDIcon), DisplayTextOf(EntryTextFromBytes(image)));
    }
    addItem(s->standardIcon(QStyle::SP_DialogOpenButton), openImageText());
    connect(this, &QComboBox::activated, this, &TDriveComboBox::pick);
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
    m_shown = DriveOfFolder(m_drives, m_dirList->DirectoryBytes());
    const QSignalBlocker block(this);
    setCurrentIndex(m_shown);
}

void TDriveComboBox::pick(int index)
{
    if (index == OpenImageIndex()) {
        const QSignalBlocker block(this);
        setCurrentIndex(m_shown);
        // Only a pick from the open list opens the dialog; stepping through the closed box passes over it.
        if (!m_stepping)
            Application->Guard([this] { openImageDialog(); });
        return;
    }
    if (index == m_shown || !m_dirList || index < 0)
        return;
    Application->Guard([this, index] { enter(index); });
}

void TDriveComboBox::keyPressEvent(QKeyEvent* event)
{
    m_stepping = true;
    QComboBox::keyPressEvent(event);
    m_stepping = false;
}

void TDriveComboBox::wheelEvent(QWheelEvent* event)
{
    m_stepping = true;
    QComboBox::wheelEvent(event);
    m_stepping = false;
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
    QFileDialog dialog(window());
    dialog.setWindowTitle(openImageTitle());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(imageFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    AttachImageFile(QFile::encodeName(dialog.selectedFiles().first()));
}

void TDriveComboBox::AttachImageFile(const QByteArray& imageFile)
{
    const QByteArray root = AttachImage(imageFile);
    int index = -1;
    for (size_t i = 0; i < m_drives.size(); ++i)
        if (m_drives[i] == root)
            index = int(i);
    if (index < 0) {
        index = OpenImageIndex();
        m_drives.push_back(root);
        const QSignalBlocker block(this);
        insertItem(index, style()->standardIcon(QStyle::SP_DriveCDIcon),
                   DisplayTextOf(EntryTextFromBytes(root)));
        setCurrentIndex(m_shown);
    }
    if (index != m_shown && m_dirList)
        enter(index);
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
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}
