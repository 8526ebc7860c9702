#pragma once
// The thumbnail gallery: a window of its own with a grid of the entry list's pictures, in the list's
// order, that follows the list. Thumbnails are made off the window's thread, those in view first;
// files in real folders share the desktop's thumbnail cache, files on attached disc images are kept
// in memory only. Enter or a double-click opens the tile's entry as a double-click on the entry does.
#include "catalogue/MediaKinds.h"

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QWidget>
#include <deque>
#include <memory>
#include <vector>

class TQWForm;
class TListItems;
class QLabel;
class ThumbnailMaker;
class TileHandoff;

// Each tile's entry, state and thumbnail; rows in the entry list's order.
class GalleryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class State { Waiting, Queued, Ready, Broken };
    static constexpr int StateRole = Qt::UserRole;
    static constexpr int EntryRole = Qt::UserRole + 1;
    // The largest side of a tile's picture.
    static constexpr int TileSide = 160;

    GalleryModel(TListItems* list, QObject* parent);
    ~GalleryModel() override;

    // Takes the list's pictures afresh; thumbnails not yet made are forgotten.
    void refill();
    // Asks for the tile's thumbnail, unless it is made or asked for already.
    void want(int row);
    // Forgets what was asked for and not yet begun: the tiles in view ask again as they are painted.
    void dropWaiting();
    // The entry list's index of a tile; -1 when the list no longer holds its entry.
    int listIndexOf(int row) const;
    QString entryOf(int row) const;
    // How many tiles were made and given to the window so far.
    int madeCount() const { return m_made; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    struct Tile {
        QString entry;
        int listIndex = -1;
        Opener opener = Opener::PackedPicture;
        State state = State::Waiting;
        QImage image;
        QString reason;
    };
    void take(quint64 generation, int row, QImage image, QString reason);

    TListItems* m_list;
    std::vector<Tile> m_tiles;
    std::deque<int> m_ready; // rows with a thumbnail, oldest first: the first to go past the bound
    quint64 m_generation = 0;
    int m_made = 0;
    std::unique_ptr<TileHandoff> m_handoff;
    std::unique_ptr<ThumbnailMaker> m_maker;
};

// The grid; Enter opens the highlighted tile as a double-click does.
class GalleryView : public QListView
{
    Q_OBJECT
public:
    explicit GalleryView(QWidget* parent);
signals:
    void openRequested(const QModelIndex& index);
    // Ctrl+C: the window's copy, not the item view's copy of the tile's name.
    void copyRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class GalleryWindow : public QWidget
{
    Q_OBJECT
public:
    explicit GalleryWindow(TQWForm* form);
    ~GalleryWindow() override;

    // Opens the window, or closes it when it is open.
    void toggle();
    GalleryView* view() const { return m_view; }
    GalleryModel* model() const { return m_model; }
    // Opens a tile's entry in the main window, which comes to the front.
    void open(const QModelIndex& index);
    // Puts the highlighted tile's picture (or sound) on the clipboard.
    void copyCurrent();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followList();

    TQWForm* m_form;
    GalleryModel* m_model;
    GalleryView* m_view;
    QLabel* m_hint;
    bool m_stale = true;   // the list changed while the window was closed
    bool m_placed = false; // the remembered size and place are applied
};
