#include "platform/controls/ListBox.h"

#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/controls/ListLines.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// The first index below n at which a and b differ (n when none does); four units at a time.
qsizetype firstDifference(const char16_t* a, const char16_t* b, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y) {
            const quint64 d = x ^ y;
            const int bit =
                std::endian::native == std::endian::little ? std::countr_zero(d) : std::countl_zero(d);
            return i + bit / 16;
        }
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}
} // namespace

int FoldedCompare(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    // Equal units fold alike; a pair of surrogates folds as one, so start at a pair's first half.
    qsizetype i = firstDifference(a.utf16(), b.utf16(), n);
    if (i > 0 && QChar::isHighSurrogate(a[i - 1].unicode()))
        --i;
    for (; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80) {
            // Folding is by code point, so the equal start decides nothing: fold the rest.
            return a.sliced(i).toString().toCaseFolded().compare(b.sliced(i).toString().toCaseFolded());
        }
        const char16_t fx = x >= u'A' && x <= u'Z' ? char16_t(x + 32) : x;
        const char16_t fy = y >= u'A' && y <= u'Z' ? char16_t(y + 32) : y;
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool FoldedLess(QStringView a, QStringView b)
{
    return FoldedCompare(a, b) < 0;
}

// ---- TListItems

TListItems::Entry::Entry(QString text, QString shown, quint64 prefix) : m_text(std::move(text)), m_key(prefix)
{
    if (shown.constData() != m_text.constData()) {
        auto* part = new Shown{std::move(shown), prefix};
        m_key = quint64(quintptr(part)) | 1;
    }
}

TListItems::Entry TListItems::entryFor(const QString& text)
{
    const QString shown = DisplayTextOf(text);
    // Big-endian, so that numbers order as the texts do; a text that ends early is padded with
    // zeros, which no name holds.
    const qsizetype n = std::min<qsizetype>(shown.size(), 8);
    quint64 prefix = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = shown[i].unicode();
        if (c >= 0x80 || c == 0) {
            prefix = NoPrefix;
            break;
        }
        prefix |= quint64(c >= u'A' && c <= u'Z' ? c + 32 : c) << (57 - 7 * i);
    }
    return Entry(text, shown, prefix);
}

void TListItems::sortBatch(std::vector<Entry>& entries)
{
    const size_t n = entries.size();
    if (n < 2)
        return;
    // The texts of one listing often start alike (a disc's path, a name's stem); that start decides
    // nothing, so every key is taken behind it. It ends on a whole character.
    const QStringView first = entries.front().sortText();
    qsizetype common = first.size();
    for (const Entry& e : entries) {
        const QStringView t = e.sortText();
        common = firstDifference(first.utf16(), t.utf16(), std::min(common, t.size()));
        if (common == 0)
            break;
    }
    if (common > 0 && QChar::isHighSurrogate(first[common - 1].unicode()))
        --common;

    // A key of sixteen bytes: the twelve folded characters behind the common start, when they are
    // ASCII, packed seven bits each from the top (a text that ends early is padded with zeros, which
    // order first), then one bit for a text that goes on behind them, one for a text whose
    // characters there are not all ASCII (it is compared as text), and the entry's place in the
    // batch, which keeps equal texts in the order they came.
    constexpr int KeyChars = 12;
    constexpr quint32 Longer = 2, Irregular = 1;
    struct Key {
        quint64 high;
        quint32 low;
        quint32 index;
    };
    std::vector<Key> keys(n);
    for (size_t k = 0; k < n; ++k) {
        const QStringView t = entries[k].sortText().sliced(common);
        quint64 high = 0;
        quint32 low = t.size() > KeyChars ? Longer : 0;
        const qsizetype m = std::min<qsizetype>(t.size(), KeyChars);
        for (qsizetype i = 0; i < m; ++i) {
            char16_t c = t[i].unicode();
            if (c >= 0x80 || c == 0) {
                high = 0;
                low = Irregular;
                break;
            }
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            if (i < 8)
                high |= quint64(c) << (57 - 7 * i);
            else
                low |= quint32(c) << (25 - 7 * (i - 8));
        }
        keys[k] = {high, low, quint32(k)};
    }
    auto tailLess = [&entries](const Key& a, const Key& b, qsizetype from) {
        const int c =
            FoldedCompare(entries[a.index].sortText().sliced(from), entries[b.index].sortText().sliced(from));
        return c != 0 ? c < 0 : a.index < b.index;
    };
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if ((a.low | b.low) & Irregular)
            return tailLess(a, b, common);
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        // The same twelve ASCII characters: the rest decides, or the place for equal texts.
        return a.low & Longer ? tailLess(a, b, common + KeyChars) : a.index < b.index;
    });

    // Each entry moves to its place along the cycles of the order, with no second list.
    for (size_t i = 0; i < n; ++i) {
        if (keys[i].index == i)
            continue;
        Entry held = std::move(entries[i]);
        size_t to = i;
        for (;;) {
            const size_t from = keys[to].index;
            keys[to].index = quint32(to);
            if (from == i) {
                entries[to] = std::move(held);
                break;
            }
            entries[to] = std::move(entries[from]);
            to = from;
        }
    }
}

TListItems::TListItems(QObject* parent) : QAbstractListModel(parent) {}

const QString& TListItems::Strings(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    return m_texts[size_t(index)].text();
}

int TListItems::Add(const QString& text)
{
    if (m_updating > 0) {
        m_pending.push_back(entryFor(text));
        return -1;
    }
    Entry entry = entryFor(text);
    const auto at = std::upper_bound(m_texts.begin(), m_texts.end(), entry, keyLess);
    const int row = int(at - m_texts.begin());
    beginInsertRows(QModelIndex(), row, row);
    m_texts.insert(at, std::move(entry));
    endInsertRows();
    return row;
}

void TListItems::Clear()
{
    beginResetModel();
    m_texts.clear();
    m_pending.clear();
    endResetModel();
}

void TListItems::BeginUpdate()
{
    ++m_updating;
}

void TListItems::EndUpdate()
{
    if (m_updating == 0 || --m_updating > 0 || m_pending.empty())
        return;
    sortBatch(m_pending);
    std::vector<Entry> pending = std::move(m_pending);
    m_pending.clear();
    if (m_texts.empty()) {
        beginInsertRows(QModelIndex(), 0, int(pending.size()) - 1);
        m_texts = std::move(pending);
        endInsertRows();
        return;
    }
    // Each run of new texts goes in at its place behind equal existing ones, as adding one by one
    // does; the last run first, so the places found before it stay right. Inserting rows rather than
    // resetting the list keeps the selected entry selected, at its new row.
    auto end = pending.end();
    while (end != pending.begin()) {
        const auto at = std::upper_bound(m_texts.begin(), m_texts.end(), *(end - 1), keyLess);
        auto begin = end - 1;
        // The run: every pending text that belongs in front of the same existing one.
        while (begin != pending.begin() && (at == m_texts.begin() || !keyLess(*(begin - 1), *(at - 1))))
            --begin;
        const int row = int(at - m_texts.begin());
        beginInsertRows(QModelIndex(), row, row + int(end - begin) - 1);
        m_texts.insert(at, std::make_move_iterator(begin), std::make_move_iterator(end));
        endInsertRows();
        end = begin;
    }
}

int TListItems::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant TListItems::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return DisplayTextOf(m_texts[size_t(index.row())].text());
    return {};
}

// ---- TListBox

TListBox::TListBox(QWidget* parent) : QListView(parent), m_items(new TListItems(this))
{
    setModel(m_items);
    setItemDelegate(m_lines = new FixedLineDelegate(12, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
}

void TListBox::SetItemHeight(int height)
{
    m_lines->setHeight(height);
    doItemsLayout();
}

int TListBox::ItemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= m_items->Count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex mi = m_items->index(index);
    selectionModel()->setCurrentIndex(mi, QItemSelectionModel::ClearAndSelect);
    scrollTo(mi);
}

QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const
{
    // The user moves the selection but never empties it (no Ctrl+click deselection).
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    if (event && event->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<const QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return QItemSelectionModel::NoUpdate;
    }
    return QItemSelectionModel::ClearAndSelect;
}

void TListBox::raiseClick()
{
    Application->Guard([this] { emit OnClick(this); });
}

void TListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
    m_indexAtPress = ItemIndex();
    if (indexAt(event->position().toPoint()).isValid())
        raiseClick();
}

void TListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    // Dragging with the button held moves the selection; its release tells the program once.
    if (event->button() == Qt::LeftButton && m_indexAtPress >= 0 && ItemIndex() != m_indexAtPress)
        raiseClick();
    m_indexAtPress = -1;
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const int before = ItemIndex();
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && at.row() != before) {
        SetItemIndex(at.row());
        raiseClick();
    }
    Application->Guard([this] { emit OnDblClick(this); });
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    // Space opens the selected entry on its release. It never reaches the type-to-find search, which
    // would read every line's text of a long list looking for a name that starts with a space.
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    const int before = ItemIndex();
    if (!event->isAutoRepeat())
        m_pressed.insert(VirtualKeyFromQt(event->key()));
    PressInColumn(event, [this](QKeyEvent* e) { QListView::keyPressEvent(e); });
    if (ItemIndex() != before)
        raiseClick();
}

void TListBox::keyReleaseEvent(QKeyEvent* event)
{
    quint16 key = 0;
    TShiftState shift;
    if (!HeardKeyRelease(event, key, shift))
        return;
    Application->Guard([this, &key, shift] { emit OnKeyUp(this, key, shift); });
    m_pressed.remove(VirtualKeyFromQt(event->key()));
}

void TListBox::focusOutEvent(QFocusEvent* event)
{
    m_pressed.clear();
    QListView::focusOutEvent(event);
}
