#include "catalogue/Walk.h"

#include <utility>

namespace
{
// A folder still to be read: its level below the root (1 for the root's own folders) and its name.
struct Pending {
    int level = 0;
    QByteArray name;
};

QByteArray pathOf(const QByteArray& root, const std::vector<QByteArray>& levels)
{
    QByteArray path = root;
    for (const QByteArray& name : levels)
        path = JoinPath(path, name);
    return path;
}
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
    std::vector<QByteArray> levels; // the names from the root to the folder being read
    qsizetype held = 0;             // bytes of the names in pending and levels
    std::vector<Pending> found;
    while (!pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        held -= next.name.size();
        while (qsizetype(levels.size()) >= next.level && !levels.empty()) {
            held -= levels.back().size();
            levels.pop_back();
        }
        if (next.level > 0) {
            held += next.name.size();
            levels.push_back(std::move(next.name));
        }
        const QByteArray folder = pathOf(root, levels);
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
            if (entry.name == "." || entry.name == "..")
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
