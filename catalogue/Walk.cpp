#include "catalogue/Walk.h"

#include "platform/Names.h"

#include <utility>

namespace
{
// A folder still to be read: its level below the root (1 for the root's own folders) and its name.
struct Pending {
    int level = 0;
    QByteArray name;
};

} // namespace

bool WalkEnters(const DirEnum& dir, const DirEntry& entry)
{
    return !entry.name.startsWith('.') && dir.IsRealDirectory(entry);
}

SourceWalk::SourceWalk(FolderSeen folderSeen, EntrySeen entrySeen)
    : m_folderSeen(std::move(folderSeen)), m_entrySeen(std::move(entrySeen))
{
}

void SourceWalk::run(const QByteArray& root)
{
    std::vector<Pending> pending{{0, QByteArray()}};
    // The folder being read, and for each level below the root the length of its path before that
    // level's name was added: a step up cuts the path back, a step down adds one name, so a folder's
    // path costs the bytes of its one new name, whatever its depth.
    QByteArray folder = root;
    std::vector<qsizetype> levels;
    qsizetype held = 0; // bytes of the names in pending
    std::vector<Pending> found;
    while (!pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        held -= next.name.size();
        while (qsizetype(levels.size()) >= next.level && !levels.empty()) {
            folder.truncate(levels.back());
            levels.pop_back();
        }
        if (next.level > 0) {
            levels.push_back(folder.size());
            AppendPath(folder, next.name);
            m_counts.pathBytesMade += folder.size() - levels.back();
        }
        m_counts.peakBytesHeld = std::max(m_counts.peakBytesHeld, held + folder.size());

        DirEnum dir(folder);
        if (!dir.IsOpen()) {
            m_unreadable.push_back(folder);
            continue;
        }
        ++m_counts.folders;
        if (m_folderSeen)
            m_folderSeen(folder);
        DirEntry entry;
        found.clear();
        while (dir.Next(entry)) {
            if (IsDotOrDotDot(entry.name))
                continue;
            const bool enters = WalkEnters(dir, entry);
            if (m_entrySeen)
                m_entrySeen(folder, entry, enters);
            if (enters)
                found.push_back({next.level + 1, entry.name});
        }
        // Pushed in reverse, so that the first folder found is read first.
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            held += it->name.size();
            pending.push_back(std::move(*it));
        }
        m_counts.peakBytesHeld = std::max(m_counts.peakBytesHeld, held + folder.size());
    }
}

std::vector<QByteArray> CollectFolders(const QByteArray& root, std::vector<QByteArray>* unreadable)
{
    std::vector<QByteArray> folders;
    SourceWalk walk([&](const QByteArray& folder) { folders.push_back(folder); }, {});
    walk.run(root);
    if (unreadable)
        *unreadable = walk.unreadable();
    if (!folders.empty() && folders.front() == root)
        folders.erase(folders.begin());
    return folders;
}
