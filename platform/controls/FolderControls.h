#pragma once
// The folder list and the drive box that moves it.
#include <QComboBox>
#include <QListWidget>
#include <cstring>
#include <vector>

#include "platform/controls/Controls.h"

class FixedLineDelegate;

// Every name a folder held when the folder list read it, kept while the folder list announces the
// change, so that the entry list is filled from the same read.
class FolderNames
{
public:
    bool holds(const QByteArray& folder) const { return !m_folder.isNull() && folder == m_folder; }
    // Calls f with each name, as a QByteArray over the kept bytes (valid during the call only).
    template <typename F> void forEach(F&& f) const
    {
        const char* p = m_names.constData();
        const char* end = p + m_names.size();
        while (p < end) {
            const qsizetype length = qsizetype(std::strlen(p));
            f(QByteArray::fromRawData(p, length));
            p += length + 1;
        }
    }

private:
    friend class TDirectoryListBox;
    QByteArray m_folder;
    QByteArray m_names; // each name followed by a zero byte
};

// Shows the root, each folder down to the current one, and the current folder's subfolders. A single
// click only highlights; a double-click or Enter enters the line's folder. Whenever the folder really
// changes, it first becomes the process's current folder, then the lines are rebuilt with the
// highlight on the folder's own line, then OnChange comes once.
class TDirectoryListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent);

    QString Directory() const;
    QByteArray DirectoryBytes() const { return m_directory; }
    // Enters a folder given by its text; throws when it cannot be entered (nothing changes then).
    void SetDirectory(const QString& folder);
    void SetDirectoryBytes(const QByteArray& folder);
    // The folder of a line, as text.
    QString GetItemPath(int index) const;
    int ItemIndex() const { return currentRow(); }
    void SetItemHeight(int height);
    // The names of the folder just entered, while OnChange is raised; empty otherwise.
    const FolderNames& RecentNames() const { return m_recent; }

signals:
    void OnChange(TObject* Sender);
    void OnKeyUp(TObject* Sender, quint16& Key, TShiftState Shift);
    // Raised before OnChange, for the drive box.
    void DirectoryChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void buildList();
    void enterLine(int row);
    QByteArray m_directory;
    std::vector<QByteArray> m_linePaths;
    FixedLineDelegate* m_lines = nullptr;
    FolderNames m_recent;
    bool m_keepNames = false;
};

// Lists what a user picks as a drive: "/", the home folder, the mounted removable, optical and
// network file systems, then the attached disc images, and last the item that attaches one. Picking
// a drive moves the folder list there; picking the one shown does nothing. The mount table is read
// again whenever the drop-down opens or a key or the wheel moves the closed box, so discs mounted later
// are listed and drives that have gone are dropped, except the one shown: it stays, and picking it then
// is an error, as for any drive that cannot be entered.
class TDriveComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent);
    void SetDirList(TDirectoryListBox* list);
    // The index of the last item, which opens the disc image dialog.
    int OpenImageIndex() const { return int(m_drives.size()); }
    // Attaches a disc image as a drive (or finds it attached) and enters it as if picked. The image is
    // read while the event loop runs; should another image be attached and entered meanwhile, that one
    // stays shown. Throws the image's error, and then the drive shown stays.
    void AttachImageFile(const QByteArray& imageFile);
    // Rebuilds the drive list from the current mount table and the attached images, keeping the drive
    // shown.
    void ReadDrives();
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDriveOfFolder();
    void pick(int index);
    void enter(int index);
    void openImageDialog();
    TDirectoryListBox* m_dirList = nullptr;
    std::vector<QByteArray> m_drives;
    int m_shown = -1;
    // Set while the closed box steps through its items (arrow keys, wheel, typing).
    bool m_stepping = false;
    bool m_shownGone = false;
    // Images asked for, and the last of them whose drive was entered.
    int m_attachesBegun = 0;
    int m_attachEntered = 0;
};
