#pragma once
// The sorted entry list: case-insensitive ascending order, equal texts all kept, single selection that
// the user cannot empty, -1 when nothing is selected.
#include <QAbstractListModel>
#include <QListView>
#include <QSet>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Names.h"
#include "platform/controls/Controls.h"

class FixedLineDelegate;

// Whether a comes before b when both are case-folded; folds as it goes, ASCII without a table.
bool FoldedLess(QStringView a, QStringView b);
// The same as a three-way comparison: negative, zero or positive.
int FoldedCompare(QStringView a, QStringView b);

class TListItems : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TListItems(QObject* parent);

    int Count() const { return int(m_texts.size()); }
    // The text at an index; the list's index error for one it does not hold.
    const QString& Strings(int index) const;
    // Adds a text at its sorted place (behind equal ones) and returns that place.
    int Add(const QString& text);
    void Clear();

    // Between these, Add only collects; EndUpdate merges the batch in one pass, with the same
    // result as adding each text on its own.
    void BeginUpdate();
    void EndUpdate();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // Each text, and what the list shows for it where that differs (a name whose bytes are not UTF-8).
    // The list is ordered by the case-folded shown text, folded as it is compared: no second copy.
    // The first eight folded characters, when they are ASCII, are kept packed in one number (seven
    // bits each, from the top) that decides most comparisons; NoPrefix marks a text that starts
    // otherwise. The few entries whose shown text differs keep it, and their prefix, on the heap;
    // the entry's one number then points there (its lowest bit set, which no packed prefix has),
    // so that an entry is a text and one number.
    static constexpr quint64 NoPrefix = 2;
    class Entry
    {
    public:
        Entry(QString text, QString shown, quint64 prefix);
        Entry(Entry&& other) noexcept : m_text(std::move(other.m_text)), m_key(std::exchange(other.m_key, 0))
        {
        }
        Entry& operator=(Entry&& other) noexcept
        {
            if (this != &other) {
                delete shownPart();
                m_text = std::move(other.m_text);
                m_key = std::exchange(other.m_key, 0);
            }
            return *this;
        }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        ~Entry() { delete shownPart(); }

        const QString& text() const { return m_text; }
        quint64 prefix() const { return shownPart() ? shownPart()->prefix : m_key; }
        QStringView sortText() const
        {
            return shownPart() ? QStringView(shownPart()->text) : QStringView(m_text);
        }

    private:
        struct Shown {
            QString text;
            quint64 prefix;
        };
        Shown* shownPart() const
        {
            return m_key & 1 ? reinterpret_cast<Shown*>(quintptr(m_key & ~quint64(1))) : nullptr;
        }
        QString m_text;
        quint64 m_key = 0;
    };
    static Entry entryFor(const QString& text);
    // Orders a batch as a stable sort by keyLess does.
    static void sortBatch(std::vector<Entry>& entries);
    static bool keyLess(const Entry& a, const Entry& b)
    {
        const quint64 pa = a.prefix(), pb = b.prefix();
        if (pa != pb && pa != NoPrefix && pb != NoPrefix)
            return pa < pb;
        return FoldedLess(a.sortText(), b.sortText());
    }
    std::vector<Entry> m_texts;
    std::vector<Entry> m_pending;
    int m_updating = 0;
};

class TListBox : public QListView
{
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent);

    TListItems* Items() const { return m_items; }
    int ItemIndex() const;
    // Setting the selection from code raises no OnClick; an index outside the list selects nothing.
    void SetItemIndex(int index);
    void SetItemHeight(int height);
    // Whether the key being released (a virtual key) was pressed in this list, not in a box that
    // closed on its press.
    bool PressedHere(quint16 key) const { return m_pressed.contains(key); }

signals:
    void OnClick(TObject* Sender);
    void OnDblClick(TObject* Sender);
    void OnKeyUp(TObject* Sender, quint16& Key, TShiftState Shift);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void raiseClick();
    TListItems* m_items;
    FixedLineDelegate* m_lines = nullptr;
    int m_indexAtPress = -1;
    QSet<quint16> m_pressed;
};

// Collects the additions of one listing and merges them when it ends, on every path.
class ListUpdate
{
public:
    explicit ListUpdate(TListItems* items) : m_items(items) { m_items->BeginUpdate(); }
    ~ListUpdate() { m_items->EndUpdate(); }
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;

private:
    TListItems* m_items;
};
