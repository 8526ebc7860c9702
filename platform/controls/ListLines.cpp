#include "platform/controls/ListLines.h"

#include <QKeyEvent>

FixedLineDelegate::FixedLineDelegate(int height, QObject* parent, int indentRole, int indentStep)
    : QStyledItemDelegate(parent), m_height(height), m_indentRole(indentRole), m_indentStep(indentStep)
{
}

int FixedLineDelegate::indentOf(const QModelIndex& index) const
{
    return m_indentRole < 0 ? 0 : m_indentStep * index.data(m_indentRole).toInt();
}

QSize FixedLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width() + indentOf(index), m_height};
}

void FixedLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const int indent = indentOf(index);
    if (indent == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem indented = option;
    indented.rect.adjust(indent, 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
}

bool HeardKeyRelease(QKeyEvent* event, quint16& key, TShiftState& shift)
{
    if (event->isAutoRepeat()) {
        event->accept();
        return false;
    }
    key = VirtualKeyFromQt(event->key());
    shift = event->modifiers();
    return true;
}

void PressInColumn(QKeyEvent* event, const std::function<void(QKeyEvent*)>& press)
{
    const int key = event->key();
    const bool side = key == Qt::Key_Left || key == Qt::Key_Right;
    if (!side || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        press(event);
        return;
    }
    QKeyEvent moved(event->type(), key == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down, event->modifiers(),
                    event->text(), event->isAutoRepeat(), quint16(event->count()));
    press(&moved);
    event->setAccepted(moved.isAccepted());
}
