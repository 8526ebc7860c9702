#pragma once
// The one walk of a source: a folder, a mounted disc or an attached disc image, from its root down.
//
// Each folder is read once, and its entries, hidden files included, are handed to the caller in the
// same pass. The walk goes on into plain folders only: no links (which also keeps it out of loops) and
// no hidden folders. It keeps no recursion: the folders still to be read are kept by their level and
// name, and the path of the folder being read is one name per level, so a deep tree costs memory in
// proportion to its deepest path. The folders come in pre-order: a folder, then at once its whole
// subtree, then its next sibling.
#include "platform/discs/Directory.h"

#include <QByteArray>
#include <functional>
#include <vector>

struct WalkCounts {
    int folders = 0;             // folders read, the root included
    qsizetype peakBytesHeld = 0; // the most bytes of names the walk held at once
    qsizetype pathBytesMade = 0; // bytes added to the folder paths it built, separators included
};

class SourceWalk
{
public:
    // Called for each folder read, before its entries; the folder's path is the root's, then "/" and
    // one name per level.
    using FolderSeen = std::function<void(const QByteArray& folder)>;
    // Called for each entry of the folder just announced, "." and ".." left out.
    using EntrySeen = std::function<void(const QByteArray& folder, const DirEntry& entry, bool isFolder)>;

    SourceWalk(FolderSeen folderSeen, EntrySeen entrySeen);

    // Walks the tree below root, root included.
    void run(const QByteArray& root);

    // The folders that could not be read, in the order met (the root among them when it cannot be).
    const std::vector<QByteArray>& unreadable() const { return m_unreadable; }
    const WalkCounts& counts() const { return m_counts; }

private:
    FolderSeen m_folderSeen;
    EntrySeen m_entrySeen;
    std::vector<QByteArray> m_unreadable;
    WalkCounts m_counts;
};

// Whether the walk goes on into an entry of a folder: a plain folder that is not hidden.
bool WalkEnters(const DirEnum& dir, const DirEntry& entry);

// The paths of every folder the walk reaches below root, in its order; root itself is not among them.
std::vector<QByteArray> CollectFolders(const QByteArray& root, std::vector<QByteArray>* unreadable = nullptr);
