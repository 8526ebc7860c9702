#include "player/Gallery.h"

#include "app/Thumbnail.h"
#include "app/ThumbnailCache.h"
#include "app/Unit1.h"
#include "catalogue/MediaKinds.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Remembered.h"
#include "platform/Streams.h"
#include "platform/controls/Picture.h"
#include "platform/discs/Directory.h"
#include "platform/discs/Drives.h"
#include "platform/discs/Medium.h"
#include "player/ClipboardDrag.h"
#include "player/PictureDecode.h"

#include <QAction>
#include <QCache>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMutex>
#include <QPainter>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStyledItemDelegate>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>
#include <atomic>
#include <cerrno>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace
{
// How many thumbnails the window keeps at once (some 75 KiB each); those made longest ago go first
// and are made again when they come back into view.
constexpr size_t KeptTiles = 3000;
// What the thumbnails of files on attached disc images may take in memory, which is their only cache.
constexpr int ImageCacheKiB = 96 * 1024;
// How much the workers yield to the window's thread.
constexpr int WorkerNiceness = 10;

QImage fitted(const QImage& image, int side)
{
    if (image.width() <= side && image.height() <= side)
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The picture of a file's bytes at most side x side; a null image with the reason when it cannot be made.
QImage scaledPicture(const QByteArray& bytes, Opener opener, int side, QString& reason)
{
    if (opener == Opener::PackedPicture) {
        ScaledPicture scaled;
        if (!ScalePackedPicture(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), side,
                                scaled)) {
            reason = GalleryText::NotConverted;
            return QImage();
        }
        return QImage(scaled.rgb.data(), scaled.width, scaled.height, scaled.width * 3, QImage::Format_RGB888)
            .copy();
    }
    QImage picture = ReadBitmap(bytes);
    if (picture.isNull()) {
        reason = GalleryText::NotConverted;
        return QImage();
    }
    picture = fitted(picture, side);
    return picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32)
                                     : picture.convertToFormat(QImage::Format_RGB888);
}

// A thumbnail in the window's own pixel format. The window's thread then draws it with a plain copy of
// rows; a picture of another format is drawn through Qt's span blending, which hands its rows to Qt's
// shared painting threads and waits for them, and those threads are busy with the workers' scaling.
QImage paintable(QImage image)
{
    if (image.isNull())
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// The full picture of an entry, for the clipboard and a drag; null when it does not convert.
QImage fullPicture(const QString& entry)
{
    const MediaKind* kind = MediaKindOf(EntryKindExtension(entry));
    if (kind && kind->opener == Opener::PackedPicture) {
        QImage picture;
        return LoadPackedPicture(entry, picture) ? picture : QImage();
    }
    TMemoryStream stream;
    stream.LoadFromFile(entry);
    return ReadBitmap(stream.Memory());
}
} // namespace

// ---- the workers

// Makes thumbnails on a pool of threads, the most recently asked for first: one thread per core for
// files in folders, one reader for a disc (a drive's head, or an image, read in turn).
class ThumbnailMaker
{
public:
    struct Job {
        quint64 generation = 0;
        int row = 0;
        QByteArray path; // absolute
        Opener opener = Opener::PackedPicture;
    };
    using Deliver = std::function<void(quint64 generation, int row, QImage image, QString reason)>;

    explicit ThumbnailMaker(Deliver deliver) : m_deliver(std::move(deliver))
    {
        m_memory.setMaxCost(ImageCacheKiB);
        // One core is left to the window's thread, which paints the tiles as they come.
        m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    }
    ~ThumbnailMaker()
    {
        {
            QMutexLocker lock(&m_lock);
            m_waiting.clear();
        }
        m_pool.waitForDone();
    }

    void setMedium(Medium medium)
    {
        QMutexLocker lock(&m_lock);
        m_medium = medium;
        m_allowed = medium == Medium::Folder ? m_pool.maxThreadCount() : 1;
    }

    void want(Job job)
    {
        QMutexLocker lock(&m_lock);
        m_waiting.push_front(std::move(job));
        if (m_running < m_allowed) {
            ++m_running;
            m_pool.start([this] { work(); });
        }
    }

    // The rows asked for and not yet begun, forgotten.
    std::vector<int> dropWaiting()
    {
        QMutexLocker lock(&m_lock);
        std::vector<int> rows;
        rows.reserve(m_waiting.size());
        for (const Job& job : m_waiting)
            rows.push_back(job.row);
        m_waiting.clear();
        return rows;
    }

private:
    void work()
    {
        // Behind the window's thread wherever the two meet on a core: the window never waits on a
        // thumbnail being made (the thread's own niceness; the pool's threads are its own).
        ::setpriority(PRIO_PROCESS, pid_t(::gettid()), WorkerNiceness);
        for (;;) {
            Job job;
            Medium medium;
            {
                QMutexLocker lock(&m_lock);
                if (m_waiting.empty() || m_running > m_allowed) {
                    --m_running;
                    return;
                }
                job = std::move(m_waiting.front());
                m_waiting.pop_front();
                medium = m_medium;
            }
            QString reason;
            QImage image;
            try {
                image = make(job, medium, reason);
            } catch (const EError& error) {
                reason = error.Message();
            } catch (const std::bad_alloc&) {
                reason = ErrorText::MemoryStreamGrow();
            }
            m_deliver(job.generation, job.row, paintable(std::move(image)), std::move(reason));
        }
    }

    QImage make(const Job& job, Medium medium, QString& reason)
    {
        using namespace ThumbnailCache;
        const int side = GalleryModel::TileSide;
        // Files in real folders share the desktop's cache, kept at its large size.
        const bool shared = medium != Medium::DiscImage;
        QByteArray uri;
        struct stat info {
        };
        if (shared) {
            if (::stat(job.path.constData(), &info) == 0) {
                uri = FileUri(job.path);
                const QImage cached = Read(uri, qint64(info.st_mtime), Size::Large);
                if (!cached.isNull())
                    return fitted(cached, side);
            }
        } else {
            QMutexLocker lock(&m_lock);
            if (const QImage* kept = m_memory.object(job.path))
                return *kept;
        }

        const FileReader file(EntryTextFromBytes(job.path));
        if (file.size() > ThumbnailLargestFile()) {
            reason = GalleryText::TooLarge;
            return QImage();
        }
        QByteArray bytes(qsizetype(file.size()), Qt::Uninitialized);
        bytes.resize(qsizetype(file.readAt(0, bytes.data(), bytes.size())));
        const QImage made = scaledPicture(bytes, job.opener, shared ? int(Size::Large) : side, reason);
        if (made.isNull())
            return made;
        if (shared) {
            if (!uri.isEmpty()) {
                Write(made, uri, qint64(info.st_mtime), qint64(info.st_size), Size::Large);
                Write(fitted(made, int(Size::Normal)), uri, qint64(info.st_mtime), qint64(info.st_size),
                      Size::Normal);
            }
            return fitted(made, side);
        }
        QMutexLocker lock(&m_lock);
        m_memory.insert(job.path, new QImage(made), int(made.sizeInBytes() / 1024) + 1);
        return made;
    }

    Deliver m_deliver;
    QThreadPool m_pool;
    QMutex m_lock;
    std::deque<Job> m_waiting;
    int m_running = 0;
    int m_allowed = 1;
    Medium m_medium = Medium::Folder;
    QCache<QByteArray, QImage> m_memory;
};

// ---- the hand-over

// Thumbnails handed from the workers to the window's thread through a lock-free stack and an eventfd:
// neither side takes a lock the other may hold. A worker runs behind the window's thread, so one
// preempted while it held a lock (Qt's queue of posted events, as a queued call takes) kept the window
// waiting for as long as the machine's other work ran first.
class TileHandoff
{
public:
    struct Made {
        quint64 generation = 0;
        int row = 0;
        QImage image;
        QString reason;
        Made* next = nullptr;
    };

    explicit TileHandoff(QObject* owner)
        : m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          m_notifier(new QSocketNotifier(m_wake, QSocketNotifier::Read, owner))
    {
        if (m_wake < 0)
            throw std::system_error(errno, std::generic_category());
    }
    ~TileHandoff()
    {
        delete m_notifier;
        for (Made* made = m_head.exchange(nullptr); made;)
            delete std::exchange(made, made->next);
        ::close(m_wake);
    }
    QSocketNotifier* notifier() const { return m_notifier; }

    // On a worker: the first thumbnail of a batch wakes the window's thread.
    void push(quint64 generation, int row, QImage image, QString reason)
    {
        auto* made = new Made{generation, row, std::move(image), std::move(reason), nullptr};
        Made* head = m_head.load(std::memory_order_relaxed);
        do
            made->next = head;
        while (
            !m_head.compare_exchange_weak(head, made, std::memory_order_release, std::memory_order_relaxed));
        if (!head) {
            const quint64 one = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
        }
    }

    // On the window's thread: every thumbnail handed over so far, oldest first.
    std::vector<std::unique_ptr<Made>> takeAll()
    {
        quint64 count = 0;
        [[maybe_unused]] const ssize_t read = ::read(m_wake, &count, sizeof count);
        std::vector<std::unique_ptr<Made>> batch;
        for (Made* made = m_head.exchange(nullptr, std::memory_order_acquire); made;)
            batch.emplace_back(std::exchange(made, made->next));
        std::reverse(batch.begin(), batch.end());
        return batch;
    }

private:
    int m_wake;
    QSocketNotifier* m_notifier;
    std::atomic<Made*> m_head{nullptr};
};

// ---- the model

GalleryModel::GalleryModel(TListItems* list, QObject* parent) : QAbstractListModel(parent), m_list(list)
{
    m_handoff = std::make_unique<TileHandoff>(this);
    connect(m_handoff->notifier(), &QSocketNotifier::activated, this, [this] {
        for (const auto& made : m_handoff->takeAll())
            take(made->generation, made->row, std::move(made->image), std::move(made->reason));
    });
    m_maker = std::make_unique<ThumbnailMaker>(
        [handoff = m_handoff.get()](quint64 generation, int row, QImage image, QString reason) {
            handoff->push(generation, row, std::move(image), std::move(reason));
        });
}

GalleryModel::~GalleryModel()
{
    m_maker.reset(); // its threads end before the model and the hand-over go
    m_handoff.reset();
}

void GalleryModel::refill()
{
    beginResetModel();
    ++m_generation;
    m_maker->dropWaiting();
    m_tiles.clear();
    m_ready.clear();
    const int count = m_list->Count();
    if (count > 0) {
        // One list comes from one folder or one disc: its letter rule and its medium are those of the
        // first entry.
        const QString first = m_list->Strings(0);
        const bool upper = NamesShownInLowerCase(BytesFromEntryText(first));
        m_maker->setMedium(PlaceOfEntry(BytesFromEntryText(first)).medium);
        for (int i = 0; i < count; ++i) {
            const QString& entry = m_list->Strings(i);
            const MediaKind* kind = MediaKindOf(KindExtensionOn(upper, ExtractFileExt(entry)));
            if (kind && (kind->opener == Opener::PackedPicture || kind->opener == Opener::Bitmap))
                m_tiles.push_back({entry, i, kind->opener, State::Waiting, QImage(), QString()});
        }
    }
    endResetModel();
}

void GalleryModel::want(int row)
{
    if (row < 0 || row >= int(m_tiles.size()) || m_tiles[size_t(row)].state != State::Waiting)
        return;
    Tile& tile = m_tiles[size_t(row)];
    tile.state = State::Queued;
    m_maker->want({m_generation, row, AbsolutePath(BytesFromEntryText(tile.entry)), tile.opener});
}

void GalleryModel::dropWaiting()
{
    for (int row : m_maker->dropWaiting())
        if (row < int(m_tiles.size()) && m_tiles[size_t(row)].state == State::Queued)
            m_tiles[size_t(row)].state = State::Waiting;
}

void GalleryModel::take(quint64 generation, int row, QImage image, QString reason)
{
    if (generation != m_generation || row >= int(m_tiles.size()))
        return;
    Tile& tile = m_tiles[size_t(row)];
    tile.image = std::move(image);
    tile.reason = std::move(reason);
    tile.state = tile.image.isNull() ? State::Broken : State::Ready;
    ++m_made;
    if (tile.state == State::Ready) {
        m_ready.push_back(row);
        while (m_ready.size() > KeptTiles) {
            Tile& old = m_tiles[size_t(m_ready.front())];
            m_ready.pop_front();
            old.image = QImage();
            old.state = State::Waiting;
        }
    }
    emit dataChanged(index(row), index(row));
}

int GalleryModel::listIndexOf(int row) const
{
    if (row < 0 || row >= int(m_tiles.size()))
        return -1;
    const Tile& tile = m_tiles[size_t(row)];
    if (tile.listIndex < m_list->Count() && m_list->Strings(tile.listIndex) == tile.entry)
        return tile.listIndex;
    return -1;
}

QString GalleryModel::entryOf(int row) const
{
    return row >= 0 && row < int(m_tiles.size()) ? m_tiles[size_t(row)].entry : QString();
}

int GalleryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant GalleryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_tiles.size()))
        return {};
    const Tile& tile = m_tiles[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return DisplayTextOf(tile.entry);
    case Qt::ToolTipRole:
        return tile.state == State::Broken ? DisplayTextOf(tile.entry) + QLatin1Char('\n') + tile.reason
                                           : DisplayTextOf(tile.entry);
    case Qt::DecorationRole:
        return tile.state == State::Ready ? QVariant(tile.image) : QVariant();
    case StateRole:
        return int(tile.state);
    case EntryRole:
        return tile.entry;
    default:
        return {};
    }
}

Qt::ItemFlags GalleryModel::flags(const QModelIndex& index) const
{
    return QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled;
}

QStringList GalleryModel::mimeTypes() const
{
    return {QStringLiteral("image/png"), QStringLiteral("text/uri-list")};
}

QMimeData* GalleryModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    const QString entry = entryOf(indexes.first().row());
    QMimeData* data = nullptr;
    Application->Guard([&] {
        const QImage picture = fullPicture(entry);
        if (!picture.isNull())
            data = PictureMimeData(picture, HandedOutFileName(entry));
    });
    return data;
}

// ---- the view

namespace
{
// A tile: the thumbnail in a TileSide square, centred, and the entry's name below, cut with an
// ellipsis only when it does not fit. A placeholder until the thumbnail is made; a broken picture
// when it cannot be.
class TileDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int Margin = 6;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const override
    {
        return QSize(GalleryModel::TileSide + 2 * Margin,
                     GalleryModel::TileSide + 3 * Margin + option.fontMetrics.height());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const QPalette& palette = option.palette;
        if (option.state & QStyle::State_Selected)
            painter->fillRect(r.adjusted(1, 1, -1, -1), palette.highlight());
        const int side = GalleryModel::TileSide;
        const QRect box(r.x() + (r.width() - side) / 2, r.y() + Margin, side, side);
        const auto state = GalleryModel::State(index.data(GalleryModel::StateRole).toInt());
        if (state == GalleryModel::State::Ready) {
            const QImage image = index.data(Qt::DecorationRole).value<QImage>();
            const QRect at(box.x() + (side - image.width()) / 2, box.y() + (side - image.height()) / 2,
                           image.width(), image.height());
            painter->drawImage(at, image);
        } else if (state == GalleryModel::State::Broken) {
            // A torn picture: a frame with a red cross.
            const QRect frame(box.center() - QPoint(32, 24), QSize(64, 48));
            painter->setPen(QPen(palette.color(QPalette::Mid), 2));
            painter->setBrush(palette.base());
            painter->drawRect(frame);
            painter->setPen(QPen(QColor(200, 40, 40), 3));
            painter->drawLine(frame.topLeft() + QPoint(12, 10), frame.bottomRight() - QPoint(12, 10));
            painter->drawLine(frame.topRight() + QPoint(-12, 10), frame.bottomLeft() + QPoint(12, -10));
        } else {
            painter->fillRect(QRect(box.center() - QPoint(48, 36), QSize(96, 72)), palette.midlight());
            if (state == GalleryModel::State::Waiting)
                const_cast<GalleryModel*>(static_cast<const GalleryModel*>(index.model()))->want(index.row());
        }
        const QRect text(r.x() + 2, box.bottom() + Margin, r.width() - 4, option.fontMetrics.height());
        painter->setPen(palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                            : QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(text, Qt::AlignHCenter | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                        Qt::ElideRight, text.width()));
    }
};
} // namespace

GalleryView::GalleryView(QWidget* parent) : QListView(parent)
{
    auto* delegate = new TileDelegate(this);
    setItemDelegate(delegate);
    setViewMode(IconMode);
    setMovement(Static);
    setResizeMode(Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setLayoutMode(Batched);
    setSelectionMode(SingleSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setDragEnabled(true);
    setDragDropMode(DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setSpacing(0);
    QStyleOptionViewItem option;
    option.initFrom(this);
    setGridSize(delegate->sizeHint(option, QModelIndex()));
}

void GalleryView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (currentIndex().isValid())
            emit openRequested(currentIndex());
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        emit copyRequested();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// ---- the window

GalleryWindow::GalleryWindow(TQWForm* form)
    : QWidget(form, Qt::Window), m_form(form), m_model(new GalleryModel(form->FileListBox->Items(), this)),
      m_view(new GalleryView(this)), m_hint(new QLabel(GalleryText::KeysHint, this))
{
    setObjectName(QStringLiteral("Gallery"));
    setWindowTitle(GalleryText::TitlePrefix + Application->Title);
    m_view->setModel(m_model);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_hint);
    m_hint->setContentsMargins(6, 0, 6, 0);

    auto* close = new QAction(this);
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_T)});
    connect(close, &QAction::triggered, this, &QWidget::close);
    auto* copy = new QAction(ViewText::Copy, this);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(copy, &QAction::triggered, this, &GalleryWindow::copyCurrent);
    addActions({close, copy});
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_view->addAction(copy);

    connect(m_view, &GalleryView::openRequested, this, &GalleryWindow::open);
    connect(m_view, &GalleryView::copyRequested, this, &GalleryWindow::copyCurrent);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &GalleryWindow::open);
    // What is asked for and not yet begun goes when the view moves on: the tiles now in view ask anew
    // as they are painted, ahead of those scrolled past.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_model, &GalleryModel::dropWaiting);
    followList();
}

GalleryWindow::~GalleryWindow() = default;

void GalleryWindow::followList()
{
    TListItems* list = m_form->FileListBox->Items();
    const auto changed = [this] {
        if (m_stale)
            return;
        m_stale = true;
        // A listing adds its entries in one batch; the window is filled once it is done.
        if (isVisible())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_stale && isVisible()) {
                        m_stale = false;
                        m_model->refill();
                    }
                },
                Qt::QueuedConnection);
    };
    connect(list, &QAbstractItemModel::modelReset, this, changed);
    connect(list, &QAbstractItemModel::rowsInserted, this, changed);
    connect(list, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(list, &QAbstractItemModel::layoutChanged, this, changed);
}

void GalleryWindow::toggle()
{
    if (isVisible()) {
        close();
        return;
    }
    show();
    raise();
    activateWindow();
}

void GalleryWindow::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        m_placed = true;
        const QByteArray geometry = Remembered::GalleryGeometry();
        if (geometry.isEmpty() || !restoreGeometry(geometry))
            resize(4 * m_view->gridSize().width() + 40, 3 * m_view->gridSize().height() + 60);
    }
    if (m_stale) {
        m_stale = false;
        m_model->refill();
        m_view->setCurrentIndex(m_model->index(0));
    }
    QWidget::showEvent(event);
}

void GalleryWindow::hideEvent(QHideEvent* event)
{
    Remembered::SetGalleryGeometry(saveGeometry());
    m_model->dropWaiting();
    QWidget::hideEvent(event);
}

void GalleryWindow::open(const QModelIndex& index)
{
    const int entry = m_model->listIndexOf(index.row());
    if (entry < 0)
        return;
    m_form->FileListBox->SetItemIndex(entry);
    Application->Guard([this] { m_form->FileListBoxDblClick(m_form->FileListBox); });
    m_form->raise();
    m_form->activateWindow();
}

void GalleryWindow::copyCurrent()
{
    const QString entry = m_model->entryOf(m_view->currentIndex().row());
    if (entry.isEmpty())
        return;
    Application->Guard([&] {
        const QImage picture = fullPicture(entry);
        if (!picture.isNull())
            QGuiApplication::clipboard()->setMimeData(PictureMimeData(picture));
    });
}
