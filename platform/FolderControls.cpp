#include "platform/FolderControls.h"

#include "platform/Application.h"
#include "platform/Directory.h"
#include "platform/Drives.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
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
    struct stat before {
    };
    const bool known = ::stat(".", &before) == 0;
    if (::chdir(folder.constData()) != 0)
        throw EInOutError(EntryTextFromBytes(folder));
    // A link back to the current folder (or any other way to it) leads to the folder already current.
    struct stat after {
    };
    if (known && ::stat(".", &after) == 0 && after.st_dev == before.st_dev && after.st_ino == before.st_ino)
        return;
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

    // The root, then each folder down to the current one.
    QByteArray path("/");
    int level = 0;
    auto addLine = [this](const QString& text, const QByteArray& linePath, int depth, const QIcon& icon) {
        auto* item = new QListWidgetItem(icon, DisplayTextOf(text), this);
        item->setData(LevelRole, depth);
        item->setToolTip(DisplayTextOf(EntryTextFromBytes(linePath)));
        m_linePaths.push_back(linePath);
    };
    addLine(QStringLiteral("/"), path, level, open);
    for (const QByteArray& part : m_directory.split('/')) {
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

TDriveComboBox::TDriveComboBox(QWidget* parent, const QByteArray& mountTable)
    : QComboBox(parent), m_mountTable(mountTable)
{
    ReadDrives();
    connect(this, &QComboBox::activated, this, &TDriveComboBox::pick);
}

void TDriveComboBox::ReadDrives()
{
    const std::vector<MountEntry> mounts =
        ReadMountTable(m_mountTable.isEmpty() ? MountTablePath() : m_mountTable);
    std::vector<QByteArray> drives = BrowsableDrives(mounts);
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
        QStyle::StandardPixmap kind = i == 0 ? QStyle::SP_DriveHDIcon : QStyle::SP_DirHomeIcon;
        for (const MountEntry& m : mounts)
            if (i > 0 && m.mountPoint == m_drives[i])
                kind = IsOpticalFileSystem(m.type)   ? QStyle::SP_DriveCDIcon
                       : IsNetworkFileSystem(m.type) ? QStyle::SP_DriveNetIcon
                                                     : QStyle::SP_DriveHDIcon;
        addItem(s->standardIcon(kind), DisplayTextOf(EntryTextFromBytes(m_drives[i])));
    }
    setCurrentIndex(m_shown);
}

void TDriveComboBox::showPopup()
{
    ReadDrives();
    QComboBox::showPopup();
}

void TDriveComboBox::keyPressEvent(QKeyEvent* event)
{
    // A key that moves the closed box moves it over the drives mounted now.
    ReadDrives();
    QComboBox::keyPressEvent(event);
}

void TDriveComboBox::wheelEvent(QWheelEvent* event)
{
    ReadDrives();
    QComboBox::wheelEvent(event);
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list)
{
    m_dirList = list;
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
    if (!m_dirList || index < 0)
        return;
    if (index == m_shown) {
        if (m_shownGone)
            Application->Guard([this] { throw EInOutError(EntryTextFromBytes(m_drives[size_t(m_shown)])); });
        return;
    }
    Application->Guard([this, index] {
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
    });
}
