#pragma once
// What the file list and the folder list share: lines of one fixed height, the keys of a list of one
// column, and the key-release event that the program hears.
#include <QStyledItemDelegate>
#include <functional>

#include "platform/controls/Controls.h"

class QKeyEvent;

// Lines of a fixed height; with an indent role, each line is indented by that many steps.
class FixedLineDelegate : public QStyledItemDelegate
{
public:
    FixedLineDelegate(int height, QObject* parent, int indentRole = -1, int indentStep = 0);
    void setHeight(int height) { m_height = height; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    int indentOf(const QModelIndex& index) const;

    int m_height;
    int m_indentRole;
    int m_indentStep;
};

// The key of a release the program hears, in its virtual-key form, and its shift state; false for the
// releases of auto-repeat, which X11 sends for every repeat of a held key (the event is accepted then).
bool HeardKeyRelease(QKeyEvent* event, quint16& key, TShiftState& shift);

// A list of one column moves its selection with Left and Right as with Up and Down, with the same
// events: press is the list's own handling, and gets Up for Left and Down for Right, the event itself
// for any other key (and for the arrows held with Ctrl, Alt or Meta).
void PressInColumn(QKeyEvent* event, const std::function<void(QKeyEvent*)>& press);
