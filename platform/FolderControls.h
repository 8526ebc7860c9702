#pragma once
// The folder list and the drive box that moves it.
#include <QComboBox>
#include <QListWidget>
#include <cstring>
#include <vector>

#include "platform/Controls.h"

class FolderLineDelegate;

// Every name a folder held when the folder list read it, kept while the folder list announces the
// change, so that the entry list is filled from the same read.
class TFolderNames
{
public:
    bool Holds(const QByteArray& folder) const { return !m_folder.isNull() && folder == m_folder; }
    // Calls f with each name, as a QByteArray over the kept bytes (valid during the call only).
    template <typename F> void ForEach(F&& f) const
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
    const TFolderNames& RecentNames() const { return m_recent; }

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
    FolderLineDelegate* m_lines = nullptr;
    TFolderNames m_recent;
    bool m_keepNames = false;
};

// Lists what a user picks as a drive: "/", the home folder, and the mounted removable, optical and
// network file systems. Picking one moves the folder list there; picking the one shown does nothing.
class TDriveComboBox : public QComboBox
{
    Q_OBJECT
public:
    TDriveComboBox(QWidget* parent, const QByteArray& mountTable = QByteArray());
    void SetDirList(TDirectoryListBox* list);
    int ShownIndex() const { return m_shown; }
    QByteArray DriveBytes(int index) const { return m_drives.at(size_t(index)); }

private:
    void showDriveOfFolder();
    void pick(int index);
    TDirectoryListBox* m_dirList = nullptr;
    std::vector<QByteArray> m_drives;
    int m_shown = -1;
};
